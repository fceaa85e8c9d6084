// The real program under a real X server with a window manager, as on a desktop: the title bars
// show the windows' captions exactly, a centred window reopens where it first stood, and a message
// box is titled with the program's name.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <vector>

#include "TarveloOnX.h"
#include "XInput.h"
#include "XSession.h"

using namespace std::chrono_literals;

namespace {

struct Opening {
    const char* caption;
    std::vector<unsigned long> keys;  // after a click on the first menu, "Поставщик"
};

const Opening kOpenings[] = {
    {"Поставщик", {XK_Down, XK_Return}},                     // "Поставщик" › "Таблица"
    {"Поиск поставщиков", {XK_Up, XK_Up, XK_Return}},        // "Поставщик" › "Поиск"
    {"Диаграмма товар-цена", {XK_Right, XK_Up, XK_Return}},  // "Товар" › "Диаграмма"
    {"Print Preview", {XK_Right, XK_Down, XK_Return}},       // "Товар" › "Отчет"
};

TEST(EndToEnd, TitleBarsShowTheCaptionsAndAWindowReopensWhereItFirstStood) {
    TarveloOnX tarvelo(TarveloOnX::Frames::ByWindowManager);
    const std::string display = tarvelo.display();
    const auto main = tarvelo.mainWindow();
    ASSERT_TRUE(main) << tarvelo.whatWasSeen();
    EXPECT_EQ(e2e::windowTitle(display, *main), std::optional<std::string>("Главное меню"));
    e2e::Input input(display);

    for (const Opening& o : kOpenings) {
        SCOPED_TRACE(o.caption);
        std::optional<std::pair<int, int>> firstStood;
        for (int opening = 0; opening < 2; ++opening) {
            // Once shown, the window manager has framed and placed it.
            const auto window = tarvelo.openFromMenu(input, o.keys, o.caption);
            ASSERT_TRUE(window) << tarvelo.whatWasSeen();
            EXPECT_EQ(e2e::windowTitle(display, *window), std::optional<std::string>(o.caption));
            const auto stood = input.origin(*window);
            if (firstStood)
                EXPECT_EQ(stood, *firstStood);
            else
                firstStood = stood;
            e2e::closeWindow(display, *window);
            ASSERT_TRUE(e2e::waitGone(display, o.caption, 10s));
        }
    }

    EXPECT_EQ(tarvelo.closeMainWindow(), std::optional<int>(0)) << tarvelo.process().stderrText();
}

TEST(EndToEnd, AMessageBoxIsTitledWithTheProgramsName) {
    // No data file: start-up ends with its message box.
    TarveloOnX tarvelo(TarveloOnX::Frames::ByWindowManager, TempStore::Content::None);
    const std::string display = tarvelo.display();
    const auto box = e2e::findWindow(display, "Tarvelo", 20s);
    ASSERT_TRUE(box) << tarvelo.whatWasSeen();
    EXPECT_EQ(e2e::windowTitle(display, *box), std::optional<std::string>("Tarvelo"));
    e2e::closeWindow(display, *box);
    EXPECT_EQ(tarvelo.process().waitExit(20s), std::optional<int>(1)) << tarvelo.process().stderrText();
}

}  // namespace
