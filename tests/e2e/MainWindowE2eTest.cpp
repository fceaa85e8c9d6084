// The real program under a real X server: it starts on a demo directory, shows its main
// window, and closing that window ends it with status 0.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "XSession.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

TEST(EndToEnd, MainWindowShowsAndClosingItEndsTheProgram) {
    TempStore store;
    QTemporaryDir runtime;
    e2e::Xvfb x;
    e2e::Process tarvelo(TARVELO_BIN, {},
                         {{"DISPLAY", x.display()},
                          {"QT_QPA_PLATFORM", "xcb"},
                          {"XDG_RUNTIME_DIR", runtime.path().toStdString()},
                          {"TARVELO_ENGINE_CONFIG", store.configPath().toStdString()}},
                         QDir::tempPath().toStdString());

    const auto window = e2e::findWindow(x.display(), "Главное меню", 20s);
    ASSERT_TRUE(window) << "windows seen: " << ::testing::PrintToString(e2e::windowTitles(x.display())) << "\n"
                        << tarvelo.stderrText();
    if (const QByteArray dir = qgetenv("E2E_ARTIFACT_DIR"); !dir.isEmpty())
        e2e::screenshot(x.display(), (QString::fromLocal8Bit(dir) + u"/main-window.png"_s).toStdString());

    e2e::closeWindow(x.display(), *window);
    EXPECT_EQ(tarvelo.waitExit(20s), std::optional<int>(0)) << tarvelo.stderrText();
}
