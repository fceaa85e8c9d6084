// The real program under a real X server: it starts on a demo directory, draws its main window,
// and closing that window ends it with status 0.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <thread>

#include "TarveloOnX.h"
#include "XSession.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Pixels of a colour within a rectangle of the screen.
int pixelsOf(const QImage& shot, const QRect& area, QRgb colour) {
    // The masks below drop the alpha byte: qRgb() sets it to 0xff, while a screenshot's pixels may
    // carry another value. The match is otherwise exact, so the blended edges of smoothed text do
    // not count.
    int n = 0;
    // QRect's bottom() and right() are the last line and column inside it (top + height - 1),
    // hence <= in both loops. The area has to lie within the picture, as pixel() takes only valid
    // coordinates.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) ++n;
    return n;
}

}  // namespace

TEST(EndToEnd, MainWindowIsDrawnAndClosingItEndsTheProgram) {
    TarveloOnX tarvelo;
    const std::string display = tarvelo.display();
    const auto window = tarvelo.mainWindow();
    ASSERT_TRUE(window) << tarvelo.whatWasSeen();
    // Read once, before the loop: every attempt looks at the place that follows from this size.
    const auto size = e2e::windowSize(display, *window);
    ASSERT_TRUE(size);

    // The window is centred on the 1280 × 1024 screen; once drawn, its grey client area carries the
    // navy greeting and the red title.
    QTemporaryDir shots;
    const QString shotPath = shots.filePath(u"main-window.png"_s);
    QImage shot;
    // A window can exist before it has painted, so the screen is polled: 20 attempts with 250 ms
    // between them, about 5 s besides the time the screenshots take.
    for (int attempt = 0; attempt < 20; ++attempt) {
        e2e::screenshot(display, shotPath.toStdString());
        shot = QImage(shotPath);
        // A window of 640 × 480, say, is looked for at (320, 272), and more than 153600 of its
        // pixels must then be grey.
        const QRect area(QPoint((1280 - size->first) / 2, (1024 - size->second) / 2), QSize(size->first, size->second));
        if (pixelsOf(shot, area, qRgb(128, 128, 128)) > area.width() * area.height() / 2 &&
            pixelsOf(shot, area, qRgb(255, 0, 0)) > 50 && pixelsOf(shot, area, qRgb(0, 0, 128)) > 50)
            break;
        // Reached only when the colours were not all there. Dropping the picture makes a null shot
        // after the loop mean that no attempt succeeded.
        shot = QImage();
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_FALSE(shot.isNull()) << "the main window was not drawn: its grey area, navy greeting and red title "
                                   "are missing from the screenshot";
    // The expectation above does not end the test, so the last screenshot is kept on failure too.
    // QFile::copy() does not overwrite a file already there.
    if (const QByteArray dir = qgetenv("E2E_ARTIFACT_DIR"); !dir.isEmpty())
        QFile::copy(shotPath, QString::fromLocal8Bit(dir) + u"/main-window.png"_s);

    EXPECT_EQ(tarvelo.closeMainWindow(), std::optional<int>(0)) << tarvelo.process().stderrText();
}

TEST(EndToEnd, WithoutADisplayOneLineSaysSoAndTheStatusIsOne) {
    TempStore store;
    QTemporaryDir runtime;
    e2e::Process tarvelo(TARVELO_BIN, {},
                         {{"QT_QPA_PLATFORM", "xcb"},
                          {"XDG_RUNTIME_DIR", runtime.path().toStdString()},
                          {"TARVELO_ENGINE_CONFIG", store.configPath().toStdString()}},
                         QDir::tempPath().toStdString(), {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(tarvelo.waitExit(20s), std::optional<int>(1));
    const QString said = QString::fromStdString(tarvelo.stderrText());
    // Exactly one line end: a further warning on stderr would fail this as well.
    EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(u"нет графического сеанса"_s)) << said.toStdString();
}

// When no display can be used, one line says so beside the toolkit's own reason; --help and
// --version need no display at all.
TEST(EndToEnd, WithoutAUsableDisplayTheLineGivesQtsReason) {
    TempStore store;
    QTemporaryDir runtime;
    // The text in `said` is how stderr must begin; left empty, it stands for no line at all.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int status;
        QString said;
    } cases[] = {
        {"no X server at that display",
         {},
         {{"DISPLAY", ":987"}, {"QT_QPA_PLATFORM", "xcb"}},
         1,
         u"tarvelo: экран недоступен; Qt: could not connect to display :987\n"_s},
        {"a platform plugin that is not there",
         {},
         {{"DISPLAY", ":987"}, {"QT_QPA_PLATFORM", "nosuch"}},
         1,
         u"tarvelo: экран недоступен; Qt: Could not find the Qt platform plugin \"nosuch\""_s},
        {"--help", {"--help"}, {{"QT_QPA_PLATFORM", "xcb"}}, 0, {}},
        {"--version", {"--version"}, {{"QT_QPA_PLATFORM", "xcb"}}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, since the case is const and its own env is asked for DISPLAY below.
        auto env = c.env;
        env["XDG_RUNTIME_DIR"] = runtime.path().toStdString();
        env["TARVELO_ENGINE_CONFIG"] = store.configPath().toStdString();
        e2e::Process tarvelo(TARVELO_BIN, c.args, env, QDir::tempPath().toStdString(),
                             c.env.count("DISPLAY") ? std::vector<std::string>{"WAYLAND_DISPLAY"}
                                                    : std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_EQ(tarvelo.waitExit(20s), std::optional<int>(c.status));
        const QString said = QString::fromStdString(tarvelo.stderrText());
        EXPECT_EQ(said.count(u'\n'), c.said.isEmpty() ? 0 : 1) << said.toStdString();
        // The first case's text includes the line end and so fixes the whole line; the second
        // stops after the plugin's name, leaving the rest of Qt's wording open.
        EXPECT_TRUE(said.startsWith(c.said)) << said.toStdString();
    }
}
