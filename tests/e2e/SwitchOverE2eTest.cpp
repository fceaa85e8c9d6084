// The real program through the office server's switch-over: the clerk, at the end of the suppliers'
// grid, types a new surname, the primary dies and its standby is promoted, and the save goes through
// on the new primary, once, with the clerk told once (one message box; what it says the store's
// tests check) and the grid where it was scrolled to.
//
// What a field or a grid's cell shows is read as the clerk would copy it: Ctrl+C puts it on the
// clipboard, which any X client reads.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <thread>

#include "TarveloOnX.h"
#include "XInput.h"
#include "XSession.h"
#include "support/PairOffice.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString copied(TarveloOnX& tarvelo, e2e::Input& input) {
    e2e::clearClipboard(tarvelo.display());
    input.keyWith(XK_Control_L, XK_c);
    const auto text = e2e::clipboardText(tarvelo.display(), 5s);
    return text ? QString::fromStdString(*text) : u"(nothing copied)"_s;
}

// The supplier's number as the form shows it, its field selected whole.
QString shownNumber(TarveloOnX& tarvelo, e2e::Input& input, int left, int top) {
    input.click(left + 150, top + 242);
    input.keyWith(XK_Control_L, XK_a);
    return copied(tarvelo, input);
}

TEST(EndToEndOnServer, ASwitchOverKeepsTheWindowsPlaceAndTheChangeBeingTyped) {
    PairOffice office(TempStore::Content::Demo);
    PgStandbyPair& pair = office.pair();
    // More suppliers than the grid shows, so that its place is where it scrolled to.
    pair.exec(pair.primary(), office.database(),
              u"INSERT INTO postavshik (pid, pname1) SELECT n, 'Поставщик ' || n FROM generate_series(100, 399) AS n"_s);
    TarveloOnX tarvelo(office.config());
    e2e::Input input(tarvelo.display());
    const auto window = tarvelo.openFromMenu(input, {XK_Down, XK_Return}, "Поставщик");
    ASSERT_TRUE(window) << tarvelo.whatWasSeen();
    const auto [left, top] = input.origin(*window);
    const int secondRow = top + 42, thirdRow = top + 59;

    // At the end of the grid, the supplier in its second row shown, then the one in its third, whose
    // surname is retyped in the form.
    input.click(left + 150, secondRow);
    input.keyWith(XK_Control_L, XK_End);
    input.click(left + 150, secondRow);
    const QString second = shownNumber(tarvelo, input, left, top);
    input.click(left + 150, thirdRow);
    const QString third = shownNumber(tarvelo, input, left, top);
    ASSERT_GT(second.toDouble(), 300) << second.toStdString();
    ASSERT_EQ(third.toDouble(), second.toDouble() + 1) << third.toStdString();
    input.key(XK_Tab);
    input.keyWith(XK_Control_L, XK_a);
    input.type("Switched");

    pair.killPrimary();
    pair.promote();
    // Back to the second row, which saves the third's change as the window saves a record left.
    input.click(left + 150, secondRow);
    const auto box = e2e::findWindow(tarvelo.display(), "Tarvelo", 20s);
    ASSERT_TRUE(box) << tarvelo.whatWasSeen();
    e2e::closeWindow(tarvelo.display(), *box);
    ASSERT_TRUE(e2e::waitGone(tarvelo.display(), "Tarvelo", 10s));
    EXPECT_EQ(office.count(u"postavshik"_s, u"pname1 = 'Switched'"_s), 1);
    EXPECT_EQ(office.count(u"postavshik"_s, u"pname1 = 'Switched' AND pid = %1"_s.arg(third)), 1);

    // The grid stayed where it was scrolled to: its second row is the same supplier, and below it
    // the saved surname.
    EXPECT_EQ(shownNumber(tarvelo, input, left, top), second) << tarvelo.whatWasSeen();
    input.click(left + 150, thirdRow);
    EXPECT_EQ(shownNumber(tarvelo, input, left, top), third) << tarvelo.whatWasSeen();
    input.key(XK_Tab);
    input.keyWith(XK_Control_L, XK_a);
    EXPECT_EQ(copied(tarvelo, input), u"Switched"_s) << tarvelo.whatWasSeen();
    EXPECT_FALSE(e2e::findWindow(tarvelo.display(), "Tarvelo", 1s)) << "told more than once";

    e2e::closeWindow(tarvelo.display(), *window);
    ASSERT_TRUE(e2e::waitGone(tarvelo.display(), "Поставщик", 10s));
    EXPECT_EQ(tarvelo.closeMainWindow(), std::optional<int>(0)) << tarvelo.whatWasSeen();
}

}  // namespace
