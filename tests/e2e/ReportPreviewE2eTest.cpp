// The real program under a real X server: the goods report started from the main menu shows its
// preview over the whole screen, and closing the main window while the preview is open ends the
// program with status 0 rather than leaving it waiting in the preview.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <thread>

#include "XSession.h"
#include "support/TempStore.h"

// Xlib's macros (Status, Bool) last, after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Input as a person gives it: the X server's test extension moves the pointer and presses keys.
class Input {
public:
    explicit Input(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
        if (!d_) throw std::runtime_error("cannot open display " + display);
    }
    ~Input() { XCloseDisplay(d_); }

    // The window's top-left corner on the screen.
    std::pair<int, int> origin(unsigned long window) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d_, window, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
        return {x, y};
    }
    void click(int x, int y) {
        XTestFakeMotionEvent(d_, -1, x, y, 0);
        settle();
        XTestFakeButtonEvent(d_, 1, True, 0);
        XTestFakeButtonEvent(d_, 1, False, 0);
        settle();
    }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(d_, sym);
        XTestFakeKeyEvent(d_, code, True, 0);
        XTestFakeKeyEvent(d_, code, False, 0);
        settle();
    }

private:
    void settle() {
        XSync(d_, False);
        std::this_thread::sleep_for(200ms);
    }
    Display* d_;
};

TEST(EndToEnd, AReportFromTheMenuShowsItsPreviewAndClosingTheMainWindowStillEndsTheProgram) {
    TempStore store;
    QTemporaryDir runtime;
    e2e::Xvfb x;
    e2e::Process tarvelo(TARVELO_BIN, {},
                         {{"DISPLAY", x.display()},
                          {"QT_QPA_PLATFORM", "xcb"},
                          {"XDG_RUNTIME_DIR", runtime.path().toStdString()},
                          {"TARVELO_ENGINE_CONFIG", store.configPath().toStdString()}},
                         QDir::tempPath().toStdString());
    const auto main = e2e::findWindow(x.display(), "Главное меню", 20s);
    ASSERT_TRUE(main) << tarvelo.stderrText();

    // The menu bar's first menu, then by keys the next one, "Товар", and its second command, "Отчет".
    Input input(x.display());
    const auto [left, top] = input.origin(*main);
    input.click(left + 20, top + 9);
    input.key(XK_Right);
    input.key(XK_Down);
    input.key(XK_Return);
    const auto preview = e2e::findWindow(x.display(), "Print Preview", 20s);
    ASSERT_TRUE(preview) << "windows seen: " << ::testing::PrintToString(e2e::windowTitles(x.display())) << "\n"
                         << tarvelo.stderrText();
    if (const QByteArray dir = qgetenv("E2E_ARTIFACT_DIR"); !dir.isEmpty()) {
        std::this_thread::sleep_for(500ms);
        e2e::screenshot(x.display(), (QString::fromLocal8Bit(dir) + u"/report-preview.png"_s).toStdString());
    }
    EXPECT_EQ(e2e::windowSize(x.display(), *preview), std::optional(std::pair{1280, 1024}));

    e2e::closeWindow(x.display(), *main);
    EXPECT_EQ(tarvelo.waitExit(20s), std::optional<int>(0)) << tarvelo.stderrText();
}

}  // namespace
