// The month calendar: the clerk choosing a day, by the mouse or by the keyboard, is told apart from
// the selection changing, which the program's own setting of the day also does, and from showing
// another month; and the days stand where the calendar says they do.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "kit/ui/MonthCalendar.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

// Plays a user's and the program's actions on one calendar and holds three things apart: the
// dayChosen signal, the selected day and the page shown. The tables of cases run on the same
// widget, so each round first restores focus, day and page and attaches its spy after that,
// leaving the restoring itself uncounted. Clicks aim at the rectangles the calendar reports for
// its days, month and year; the last tests check those rectangles against the layout of the page
// and the painted picture.
class MonthCalendar : public ::testing::Test {
public:
    void SetUp() override {
        calendar.setLocale(QLocale(QLocale::Russian, QLocale::Russia));  // weeks from Monday
        calendar.setSelectedDate(QDate(2025, 3, 5));
        // Key presses and focus need an active window; if it does not become active, the failed
        // ASSERT keeps the test body from running.
        ASSERT_TRUE(showActive(&calendar, {226, 190}));
        calendar.setFocus();
    }

    // The point is in the calendar's own coordinates, the same that dayRect, monthRect and
    // yearRect answer in.
    void clickAt(QPoint point) { QTest::mouseClick(&calendar, Qt::LeftButton, {}, point); }

    // 120 is one notch of a common wheel. A positive delta goes back in time, a negative one on.
    // The event is delivered before this returns.
    void wheel(int delta) {
        const QPointF at = calendar.rect().center();
        QWheelEvent event(at, calendar.mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&calendar, &event);
    }

    // Written with its namespace because the fixture has the same name and would be meant
    // otherwise.
    kit::ui::MonthCalendar calendar{nullptr};
};

TEST_F(MonthCalendar, OnlyAClickOrReturnChoosesADay) {
    struct Case {
        const char* name;
        std::function<void(MonthCalendar&)> act;
        // The days dayChosen must report, in order; empty when the action is no choice.
        QList<QDate> chosen;
        QDate selected;
        // Kept apart from the selected day, as arrows, wheel and title turn the page and leave the
        // selection on another month.
        int monthShown;
        int yearShown = 2025;
    };
    const Case cases[] = {
        {"the program sets the day",
         [](MonthCalendar& t) { t.calendar.setSelectedDate(QDate(2025, 3, 9)); },
         {},
         QDate(2025, 3, 9),
         3},
        {"the program sets a day of another month",
         [](MonthCalendar& t) { t.calendar.setSelectedDate(QDate(2024, 11, 30)); },
         {},
         QDate(2024, 11, 30),
         11,
         2024},
        {"an arrow key moves the selection",
         [](MonthCalendar& t) { QTest::keyClick(&t.calendar, Qt::Key_Right); },
         {},
         QDate(2025, 3, 6),
         3},
        {"Page Down moves it a month on",
         [](MonthCalendar& t) { QTest::keyClick(&t.calendar, Qt::Key_PageDown); },
         {},
         QDate(2025, 4, 5),
         4},
        {"End moves it to the month's last day",
         [](MonthCalendar& t) { QTest::keyClick(&t.calendar, Qt::Key_End); },
         {},
         QDate(2025, 3, 31),
         3},
        {"a click on a day",
         [](MonthCalendar& t) { clickDay(&t.calendar, 18); },
         {QDate(2025, 3, 18)},
         QDate(2025, 3, 18),
         3},
        {"a click on the selected day",
         [](MonthCalendar& t) {
             // The day is already selected, so the click changes no selection and must still be
             // reported as a choice.
             t.calendar.setSelectedDate(QDate(2025, 3, 18));
             clickDay(&t.calendar, 18);
         },
         {QDate(2025, 3, 18)},
         QDate(2025, 3, 18),
         3},
        {"a double-click on a day is its first click",
         [](MonthCalendar& t) {
             // What the window system sends: a click, then the double-click's press and release.
             const QPoint at = t.calendar.dayRect(QDate(2025, 3, 18)).center();
             QTest::mouseClick(&t.calendar, Qt::LeftButton, {}, at);
             QMouseEvent second(QEvent::MouseButtonDblClick, at, t.calendar.mapToGlobal(at), Qt::LeftButton,
                                Qt::LeftButton, {});
             // The second press and its release add no choice: one date is expected, not two.
             QApplication::sendEvent(&t.calendar, &second);
             QTest::mouseRelease(&t.calendar, Qt::LeftButton, {}, at);
         },
         {QDate(2025, 3, 18)},
         QDate(2025, 3, 18),
         3},
        {"a click on a day of the next month, greyed at the page's end",
         [](MonthCalendar& t) { t.clickAt(t.calendar.dayRect(QDate(2025, 4, 2)).center()); },
         {QDate(2025, 4, 2)},
         QDate(2025, 4, 2),
         4},
        {"a press on one day let go over another",
         [](MonthCalendar& t) {
             // The press already selects the 18th, but the release over the 19th makes it no
             // click, so nothing is chosen.
             QTest::mousePress(&t.calendar, Qt::LeftButton, {}, t.calendar.dayRect(QDate(2025, 3, 18)).center());
             QTest::mouseRelease(&t.calendar, Qt::LeftButton, {}, t.calendar.dayRect(QDate(2025, 3, 19)).center());
         },
         {},
         QDate(2025, 3, 18),
         3},
        {"the arrow to the next month",
         [](MonthCalendar& t) {
             // Eight pixels in from the right and top edges is on the arrow. The page goes to
             // April while 5 March stays selected.
             t.clickAt({t.calendar.width() - 8, 8});
         },
         {},
         QDate(2025, 3, 5),
         4},
        {"the arrow to the month before",
         [](MonthCalendar& t) {
             t.clickAt({8, 8});
         },
         {},
         QDate(2025, 3, 5),
         2},
        {"a touchpad's small steps add up to a month back",
         [](MonthCalendar& t) {
             // 4 × 30 = 120, one notch, so the page goes back one month and not four.
             for (int i = 0; i < 4; ++i) t.wheel(30);
         },
         {},
         QDate(2025, 3, 5),
         2},
        {"a month chosen from the month's list",
         [](MonthCalendar& t) {
             // Queued before the click, so that the keys arrive while the list is open.
             QTimer::singleShot(0, [] {
                 QWidget* list = QApplication::activePopupWidget();
                 ASSERT_NE(list, nullptr);
                 // Six presses end on June, so the first one lands on January; counted from the
                 // shown March they would end on September.
                 for (int i = 0; i < 6; ++i) QTest::keyClick(list, Qt::Key_Down);
                 QTest::keyClick(list, Qt::Key_Return);
             });
             t.clickAt(t.calendar.monthRect().center());
         },
         {},
         QDate(2025, 3, 5),
         6},
        {"a year typed over the title, then Enter",
         [](MonthCalendar& t) {
             t.clickAt(t.calendar.yearRect().center());
             auto* year = t.calendar.findChild<QSpinBox*>();
             ASSERT_TRUE(year && year->isVisible());
             // The digits replace the year that stands there, so nothing has to be cleared first.
             QTest::keyClicks(year, u"2023"_s);
             QTest::keyClick(year, Qt::Key_Return);
             // Enter closes the entry and gives the focus back to the calendar, which the arrow
             // keys need.
             EXPECT_FALSE(year->isVisible());
             EXPECT_TRUE(t.calendar.hasFocus());
         },
         {},
         QDate(2025, 3, 5),
         3,
         2023},
        {"Esc puts the year typed back",
         [](MonthCalendar& t) {
             t.clickAt(t.calendar.yearRect().center());
             auto* year = t.calendar.findChild<QSpinBox*>();
             QTest::keyClicks(year, u"2023"_s);
             // The page follows the typing before Enter; Esc then has to bring 2025 back, as the
             // case's default year demands.
             EXPECT_EQ(t.calendar.yearShown(), 2023);
             QTest::keyClick(year, Qt::Key_Escape);
         },
         {},
         QDate(2025, 3, 5),
         3},
        {"Return on the selected day",
         [](MonthCalendar& t) { QTest::keyClick(&t.calendar, Qt::Key_Return); },
         {QDate(2025, 3, 5)},
         QDate(2025, 3, 5),
         3},
        {"Enter after an arrow key",
         [](MonthCalendar& t) {
             // Down goes a week on, from the 5th to the 12th. The keypad's Enter is a key code of
             // its own, apart from Return.
             QTest::keyClick(&t.calendar, Qt::Key_Down);
             QTest::keyClick(&t.calendar, Qt::Key_Enter, Qt::KeypadModifier);
         },
         {QDate(2025, 3, 12)},
         QDate(2025, 3, 12),
         3},
    };
    for (const Case& c : cases) {
        calendar.activateWindow();  // the month's list took it away
        ASSERT_TRUE(QTest::qWaitForWindowActive(&calendar));
        calendar.setFocus();
        calendar.setSelectedDate(QDate(2025, 3, 5));
        // A case may leave another page up with 5 March still selected, so the page is set as well
        // as the day.
        calendar.setCurrentPage(2025, 3);
        // Made after the resets, so it records what the case's action causes and nothing else.
        QSignalSpy spy(&calendar, &kit::ui::MonthCalendar::dayChosen);
        c.act(*this);
        QStringList chosen, expected;
        // As ISO text, so that a failure prints readable dates.
        for (const QList<QVariant>& args : spy) chosen.append(args.at(0).toDate().toString(Qt::ISODate));
        for (const QDate& d : c.chosen) expected.append(d.toString(Qt::ISODate));
        EXPECT_EQ(chosen, expected) << c.name;
        EXPECT_EQ(calendar.selectedDate(), c.selected) << c.name;
        EXPECT_EQ(calendar.monthShown(), c.monthShown) << c.name;
        EXPECT_EQ(calendar.yearShown(), c.yearShown) << c.name;
    }
}

// The calendar offers only the dates the store holds, 1 January 1 to 31 December 9999: at the ends
// no arrow, wheel, key or typed year goes further, and the days beyond, still on the page, are
// blank and choose nothing.
TEST_F(MonthCalendar, StaysWithinTheDatesTheStoreHolds) {
    // One day short of each end. A calendar that slipped to the very last day, 31 December,
    // instead of staying put would then be caught. From the 30th, Down would mean 6 January 10000.
    const QDate last(9999, 12, 30), first(1, 1, 2);
    struct Case {
        const char* name;
        QDate start;
        std::function<void(MonthCalendar&)> act;
    };
    const Case cases[] = {
        {"the arrow on", last,
         [](MonthCalendar& t) {
             t.clickAt({t.calendar.width() - 8, 8});
         }},
        {"the wheel on", last, [](MonthCalendar& t) { t.wheel(-120); }},
        {"Page Down", last, [](MonthCalendar& t) { QTest::keyClick(&t.calendar, Qt::Key_PageDown); }},
        {"Down", last, [](MonthCalendar& t) { QTest::keyClick(&t.calendar, Qt::Key_Down); }},
        {"a day of January 10000", last,
         [](MonthCalendar& t) { t.clickAt(t.calendar.dayRect(QDate(10000, 1, 2)).center()); }},
        {"the arrow back", first,
         [](MonthCalendar& t) {
             t.clickAt({8, 8});
         }},
        {"the wheel back", first, [](MonthCalendar& t) { t.wheel(120); }},
        {"Page Up", first, [](MonthCalendar& t) { QTest::keyClick(&t.calendar, Qt::Key_PageUp); }},
        {"Up", first, [](MonthCalendar& t) { QTest::keyClick(&t.calendar, Qt::Key_Up); }},
        {"a day of the December before", first,
         [](MonthCalendar& t) { t.clickAt(t.calendar.dayRect(QDate(1, 1, 1).addDays(-1)).center()); }},
    };
    for (const Case& c : cases) {
        calendar.setFocus();
        calendar.setSelectedDate(c.start);
        // The page is set to the start's month too, so each case begins at the edge, whatever the
        // one before did.
        calendar.setCurrentPage(c.start.year(), c.start.month());
        QSignalSpy spy(&calendar, &kit::ui::MonthCalendar::dayChosen);
        c.act(*this);
        // Each case asks for the same: no choice, and day, year and month as they were.
        EXPECT_EQ(spy.count(), 0) << c.name;
        EXPECT_EQ(calendar.selectedDate(), c.start) << c.name;
        EXPECT_EQ(calendar.yearShown(), c.start.year()) << c.name;
        EXPECT_EQ(calendar.monthShown(), c.start.month()) << c.name;
    }

    // The year's entry takes the years from the first to the last.
    clickAt(calendar.yearRect().center());
    auto* year = calendar.findChild<QSpinBox*>();
    ASSERT_TRUE(year && year->isVisible());
    EXPECT_EQ(year->minimum(), 1);
    EXPECT_EQ(year->maximum(), 9999);
    // Closes the entry before the picture below is taken.
    QTest::keyClick(year, Qt::Key_Escape);

    // A day beyond the last is blank: its cell is painted like the empty base around the numbers.
    calendar.setSelectedDate(last);
    // Renders the calendar into an image whose pixels can be compared.
    const QImage shot = calendar.grab().toImage();
    const QRect beyond = calendar.dayRect(QDate(10000, 1, 2));
    // An empty rectangle would give the loops below no pixel to look at, and the test would pass
    // without checking anything.
    ASSERT_FALSE(beyond.isEmpty());
    const QColor base = calendar.palette().color(QPalette::Base);
    // bottom() and right() of a QRect are the last pixels inside it, hence the <= in both loops.
    for (int y = beyond.top(); y <= beyond.bottom(); ++y)
        for (int x = beyond.left(); x <= beyond.right(); ++x) ASSERT_EQ(shot.pixelColor(x, y), base) << x << ", " << y;
}

// A page is six weeks from Monday, and its first row always holds a day of the month before: March
// 2025 begins on a Saturday, September 2025 on a Monday.
TEST_F(MonthCalendar, APageIsSixWeeksFromMonday) {
    struct Case {
        QDate month, firstShown;
        // Both count from 0, the weeks from the top row and the columns from Monday.
        int weekOfTheFirst, columnOfTheFirst;
    };
    // March: Monday 24 February plus 5 days is Saturday the 1st, in the top row. September: 25
    // August plus 7 is Monday the 1st, a row down, because the top row is kept for August.
    const Case cases[] = {{{2025, 3, 1}, {2025, 2, 24}, 0, 5}, {{2025, 9, 1}, {2025, 8, 25}, 1, 0}};
    for (const Case& c : cases) {
        const std::string name = c.month.toString(Qt::ISODate).toStdString();
        calendar.setCurrentPage(c.month.year(), c.month.month());
        const auto at = [this](QDate d) { return calendar.dayRect(d); };
        // dayRect is empty for a day that is not on the page, which is how the page's two ends are
        // found.
        EXPECT_TRUE(at(c.firstShown.addDays(-1)).isEmpty()) << name;
        EXPECT_EQ(at(c.firstShown).topLeft().x(), 0) << name;
        // Six weeks are 42 days, so the last one is 41 after the first: for March 2025 that is 6
        // April, and 7 April is off the page.
        EXPECT_FALSE(at(c.firstShown.addDays(41)).isEmpty()) << name;
        EXPECT_TRUE(at(c.firstShown.addDays(42)).isEmpty()) << name;
        // Compares the 1st with the Monday of its row for the height, and with the top row's day
        // in its column for the left edge.
        EXPECT_EQ(at(c.month).top(), at(c.firstShown.addDays(7 * c.weekOfTheFirst)).top()) << name;
        EXPECT_EQ(at(c.month).left(), at(c.firstShown.addDays(c.columnOfTheFirst)).left()) << name;
    }
}

// The selected day is painted in the highlight where the calendar says it is, the others not.
TEST_F(MonthCalendar, TheSelectedDayIsPaintedWhereItStands) {
    calendar.setSelectedDate(QDate(2025, 3, 18));
    const QImage shot = calendar.grab().toImage();
    // The active group's colour, as SetUp has made the window active.
    const QColor highlight = calendar.palette().color(QPalette::Active, QPalette::Highlight);
    // Samples one pixel just inside the cell's top left corner, taken as the cell's background.
    const auto corner = [&](QDate d) { return shot.pixelColor(calendar.dayRect(d).topLeft() + QPoint(2, 2)); };
    EXPECT_EQ(corner(QDate(2025, 3, 18)), highlight);
    EXPECT_NE(corner(QDate(2025, 3, 19)), highlight);
    // The 5th was selected in SetUp, so it must have lost the highlight when the 18th was set.
    EXPECT_NE(corner(QDate(2025, 3, 5)), highlight);
}

}  // namespace
