// The real program under a real X server: each chart window, opened from the main menu as the
// clerk opens it, shows its chart; the colours of its points are on the screen, beside the legend.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPoint>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "XSession.h"
#include "support/TempStore.h"

// Last: Xlib's macros (Bool, Status, None) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Mouse and keys as a person uses them, through the XTEST extension, and where a window lies.
class Input {
public:
    explicit Input(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
        if (!d_) throw std::runtime_error("cannot open X display " + display);
    }
    ~Input() { XCloseDisplay(d_); }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    void click(QPoint at) {
        XTestFakeMotionEvent(d_, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(d_, 1, True, CurrentTime);
        XTestFakeButtonEvent(d_, 1, False, CurrentTime);
        settle();
    }

    void key(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(d_, symbol);
        XTestFakeKeyEvent(d_, code, True, CurrentTime);
        XTestFakeKeyEvent(d_, code, False, CurrentTime);
        settle();
    }

    QPoint origin(unsigned long window) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(d_, window, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
        return {x, y};
    }

private:
    void settle() {
        XSync(d_, False);
        std::this_thread::sleep_for(300ms);
    }

    Display* d_;
};

struct ChartCase {
    const char* title;
    int menuRights;                   // Right presses from the first menu to the chart's own
    std::optional<QPoint> animation;  // where to untick "Анимация", inside the window
    std::vector<QColor> decoration;   // sequence colours the window itself draws: title, background
    const char* shot;
};

const QColor kRed(255, 0, 0), kYellow(255, 255, 0), kWhite(255, 255, 255), kBlack(0, 0, 0), kNavy(0, 0, 128),
    kFuchsia(255, 0, 255);

const ChartCase kCharts[] = {
    {"Диаграмма поставщик-товар", 0, std::nullopt, {kRed, kYellow, kWhite, kBlack}, "chart-supplier-goods.png"},
    {"Диаграмма товар-цена", 1, QPoint(752, 216), {kNavy, kBlack}, "chart-goods-price.png"},
    {"Диаграмма Товар", 2, QPoint(608, 376), {kNavy, kFuchsia, kYellow, kBlack}, "chart-warehouse.png"},
};

const std::vector<QColor> kSequence = {
    {255, 0, 0},   {0, 128, 0},     {255, 255, 0}, {0, 0, 255}, {255, 255, 255}, {128, 128, 128},
    {255, 0, 255}, {0, 128, 128},   {0, 0, 128},   {128, 0, 0}, {0, 255, 0},     {128, 128, 0},
    {128, 0, 128}, {192, 192, 192}, {0, 255, 255}, {0, 0, 0},
};

// Point colours, not the window's own, found on at least 30 pixels left of the legend.
QStringList pointColoursShown(const QImage& window, const std::vector<QColor>& decoration) {
    std::map<QRgb, int> pixels;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width() * 68 / 100; ++x) ++pixels[window.pixel(x, y) | 0xff000000];
    QStringList shown;
    for (const QColor& c : kSequence)
        if (std::find(decoration.begin(), decoration.end(), c) == decoration.end() && pixels[c.rgb()] >= 30)
            shown.append(c.name());
    return shown;
}

bool waitGone(const std::string& display, const std::string& title) {
    for (int i = 0; i < 100; ++i) {
        if (!e2e::findWindow(display, title, 0ms)) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(EndToEnd, EachChartWindowOpenedFromTheMenuShowsThePointColours) {
    TempStore store;
    QTemporaryDir runtime;
    QTemporaryDir shots;
    e2e::Xvfb x;
    e2e::Process tarvelo(TARVELO_BIN, {},
                         {{"DISPLAY", x.display()},
                          {"QT_QPA_PLATFORM", "xcb"},
                          {"XDG_RUNTIME_DIR", runtime.path().toStdString()},
                          {"TARVELO_ENGINE_CONFIG", store.configPath().toStdString()}},
                         QDir::tempPath().toStdString());
    const auto main = e2e::findWindow(x.display(), "Главное меню", 20s);
    ASSERT_TRUE(main) << tarvelo.stderrText();
    Input input(x.display());
    const QByteArray artifacts = qgetenv("E2E_ARTIFACT_DIR");

    for (const ChartCase& c : kCharts) {
        SCOPED_TRACE(c.title);
        // The first menu, "Поставщик", by its title; then to the chart's menu and its last command.
        input.click(input.origin(*main) + QPoint(25, 10));
        for (int i = 0; i < c.menuRights; ++i) input.key(XK_Right);
        input.key(XK_Up);
        input.key(XK_Return);
        const auto window = e2e::findWindow(x.display(), c.title, 20s);
        ASSERT_TRUE(window) << "windows seen: " << ::testing::PrintToString(e2e::windowTitles(x.display())) << "\n"
                            << tarvelo.stderrText();
        const QPoint origin = input.origin(*window);
        // Stopped, a pie is drawn at its automatic size rather than wherever its swing is.
        if (c.animation) input.click(origin + *c.animation);
        std::this_thread::sleep_for(500ms);

        const QString path =
            (artifacts.isEmpty() ? shots.path() : QString::fromLocal8Bit(artifacts)) + u'/' + QString::fromUtf8(c.shot);
        e2e::screenshot(x.display(), path.toStdString());
        const auto size = e2e::windowSize(x.display(), *window);
        ASSERT_TRUE(size);
        QImage image = QImage(path).copy(origin.x(), origin.y(), size->first, size->second);
        ASSERT_FALSE(image.isNull());
        image.save(path);

        const QStringList shown = pointColoursShown(image, c.decoration);
        EXPECT_GE(shown.size(), 8) << shown.join(u' ').toStdString();

        e2e::closeWindow(x.display(), *window);
        ASSERT_TRUE(waitGone(x.display(), c.title));
    }

    e2e::closeWindow(x.display(), *main);
    EXPECT_EQ(tarvelo.waitExit(20s), std::optional<int>(0)) << tarvelo.stderrText();
}

}  // namespace
