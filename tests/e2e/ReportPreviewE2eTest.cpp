// The real program under a real X server: the goods report started from the main menu shows its
// preview over the whole screen, and closing the main window while the preview is open ends the
// program with status 0 rather than leaving it waiting in the preview.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QString>
#include <thread>

#include "TarveloOnX.h"
#include "XInput.h"
#include "XSession.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST(EndToEnd, AReportFromTheMenuShowsItsPreviewAndClosingTheMainWindowStillEndsTheProgram) {
    TarveloOnX tarvelo;
    const std::string display = tarvelo.display();
    const auto main = tarvelo.mainWindow();
    ASSERT_TRUE(main) << tarvelo.whatWasSeen();

    // The menu bar's first menu, then by keys the next one, "Товар", and its second command, "Отчет".
    e2e::Input input(display);
    const auto [left, top] = input.origin(*main);
    input.click(left + 20, top + 9);
    input.key(XK_Right);
    input.key(XK_Down);
    input.key(XK_Return);
    const auto preview = e2e::findWindow(display, "Print Preview", 20s);
    ASSERT_TRUE(preview) << tarvelo.whatWasSeen();
    if (const QByteArray dir = qgetenv("E2E_ARTIFACT_DIR"); !dir.isEmpty()) {
        std::this_thread::sleep_for(500ms);
        e2e::screenshot(display, (QString::fromLocal8Bit(dir) + u"/report-preview.png"_s).toStdString());
    }
    EXPECT_EQ(e2e::windowSize(display, *preview), std::optional(std::pair{1280, 1024}));

    EXPECT_EQ(tarvelo.closeMainWindow(), std::optional<int>(0)) << tarvelo.process().stderrText();
}

}  // namespace
