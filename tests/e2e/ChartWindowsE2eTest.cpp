// The real program under a real X server: each chart window, opened from the main menu as the
// clerk opens it, shows its chart; the colours of its points are on the screen, beside the legend.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "TarveloOnX.h"
#include "XInput.h"
#include "XSession.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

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

TEST(EndToEnd, EachChartWindowOpenedFromTheMenuShowsThePointColours) {
    QTemporaryDir shots;
    TarveloOnX tarvelo;
    const std::string display = tarvelo.display();
    const auto main = tarvelo.mainWindow();
    ASSERT_TRUE(main) << tarvelo.whatWasSeen();
    e2e::Input input(display);
    const QByteArray artifacts = qgetenv("E2E_ARTIFACT_DIR");

    for (const ChartCase& c : kCharts) {
        SCOPED_TRACE(c.title);
        // The first menu, "Поставщик", by its title; then to the chart's menu and its last command.
        std::vector<unsigned long> keys(c.menuRights, XK_Right);
        keys.insert(keys.end(), {XK_Up, XK_Return});
        const auto window = tarvelo.openFromMenu(input, keys, c.title);
        ASSERT_TRUE(window) << tarvelo.whatWasSeen();
        const auto [left, top] = input.origin(*window);
        // Stopped, a pie is drawn at its automatic size rather than wherever its swing is.
        if (c.animation) input.click(left + c.animation->x(), top + c.animation->y());
        std::this_thread::sleep_for(500ms);

        const QString path =
            (artifacts.isEmpty() ? shots.path() : QString::fromLocal8Bit(artifacts)) + u'/' + QString::fromUtf8(c.shot);
        e2e::screenshot(display, path.toStdString());
        const auto size = e2e::windowSize(display, *window);
        ASSERT_TRUE(size);
        QImage image = QImage(path).copy(left, top, size->first, size->second);
        ASSERT_FALSE(image.isNull());
        image.save(path);

        const QStringList shown = pointColoursShown(image, c.decoration);
        EXPECT_GE(shown.size(), 8) << shown.join(u' ').toStdString();

        e2e::closeWindow(display, *window);
        ASSERT_TRUE(e2e::waitGone(display, c.title, 10s));
    }

    EXPECT_EQ(tarvelo.closeMainWindow(), std::optional<int>(0)) << tarvelo.process().stderrText();
}

}  // namespace
