// The real program through the office server's switch-over: the clerk at the third supplier types a
// new surname, the primary dies and its standby is promoted, and the save goes through on the new
// primary, once, with the clerk told once (one message box; what it says the store's tests check)
// and the window at the same supplier, its grid showing the saved surname.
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
    TarveloOnX tarvelo(office.config());
    e2e::Input input(tarvelo.display());
    const auto window = tarvelo.openFromMenu(input, {XK_Down, XK_Return}, "Поставщик");
    ASSERT_TRUE(window) << tarvelo.whatWasSeen();
    const auto [left, top] = input.origin(*window);

    // The third supplier, by the grid's order, its surname retyped in the form.
    input.click(left + 150, top + 42);
    input.keyWith(XK_Control_L, XK_Home);
    input.key(XK_Down);
    input.key(XK_Down);
    const QString number = shownNumber(tarvelo, input, left, top);
    const QString third = pair.psql(pair.primary(), office.database(),
                                    u"SELECT pid FROM postavshik ORDER BY pid LIMIT 1 OFFSET 2"_s)
                              .value(0);
    ASSERT_EQ(number.toDouble(), third.toDouble()) << number.toStdString();
    input.key(XK_Tab);
    input.keyWith(XK_Control_L, XK_a);
    input.type("Switched");

    pair.killPrimary();
    pair.promote();
    // The clerk goes back to the second supplier, which saves the third, as the window saves a record
    // left; then down to the third again.
    input.click(left + 150, top + 42);
    const auto box = e2e::findWindow(tarvelo.display(), "Tarvelo", 20s);
    ASSERT_TRUE(box) << tarvelo.whatWasSeen();
    e2e::closeWindow(tarvelo.display(), *box);
    ASSERT_TRUE(e2e::waitGone(tarvelo.display(), "Tarvelo", 10s));
    EXPECT_EQ(office.count(u"postavshik"_s, u"pname1 = 'Switched'"_s), 1);
    EXPECT_EQ(office.count(u"postavshik"_s, u"pname1 = 'Switched' AND pid = %1"_s.arg(third)), 1);

    input.click(left + 150, top + 42);
    input.key(XK_Down);
    EXPECT_EQ(copied(tarvelo, input), u"Switched"_s) << tarvelo.whatWasSeen();
    EXPECT_EQ(shownNumber(tarvelo, input, left, top), number) << tarvelo.whatWasSeen();
    EXPECT_FALSE(e2e::findWindow(tarvelo.display(), "Tarvelo", 1s)) << "told more than once";

    e2e::closeWindow(tarvelo.display(), *window);
    ASSERT_TRUE(e2e::waitGone(tarvelo.display(), "Поставщик", 10s));
    EXPECT_EQ(tarvelo.closeMainWindow(), std::optional<int>(0)) << tarvelo.whatWasSeen();
}

}  // namespace
