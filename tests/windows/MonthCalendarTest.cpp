// The month calendar: the clerk choosing a day, by the mouse or by the keyboard, is told apart from
// the selection changing, which the program's own setting of the day also does.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

#include "kit/ui/MonthCalendar.h"
#include "support/Windows.h"

namespace {

class MonthCalendar : public ::testing::Test {
public:
    void SetUp() override {
        calendar.setSelectedDate(QDate(2025, 3, 5));
        calendar.resize(260, 200);
        calendar.show();
        calendar.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&calendar));
        days()->setFocus();
    }

    QAbstractItemView* days() { return calendar.findChild<QAbstractItemView*>(); }

    kit::ui::MonthCalendar calendar{nullptr};
};

TEST_F(MonthCalendar, OnlyAClickOrReturnChoosesADay) {
    struct Case {
        const char* name;
        std::function<void(MonthCalendar&)> act;
        QList<QDate> chosen;
        QDate selected;
    };
    const Case cases[] = {
        {"the program sets the day",
         [](MonthCalendar& t) { t.calendar.setSelectedDate(QDate(2025, 3, 9)); },
         {},
         QDate(2025, 3, 9)},
        {"an arrow key moves the selection",
         [](MonthCalendar& t) { QTest::keyClick(t.days(), Qt::Key_Right); },
         {},
         QDate(2025, 3, 6)},
        {"a click on a day",
         [](MonthCalendar& t) { clickDay(&t.calendar, 18); },
         {QDate(2025, 3, 18)},
         QDate(2025, 3, 18)},
        {"a click on the selected day",
         [](MonthCalendar& t) {
             t.calendar.setSelectedDate(QDate(2025, 3, 18));
             clickDay(&t.calendar, 18);
         },
         {QDate(2025, 3, 18)},
         QDate(2025, 3, 18)},
        {"Return on the selected day",
         [](MonthCalendar& t) { QTest::keyClick(t.days(), Qt::Key_Return); },
         {QDate(2025, 3, 5)},
         QDate(2025, 3, 5)},
        {"Enter after an arrow key",
         [](MonthCalendar& t) {
             QTest::keyClick(t.days(), Qt::Key_Down);
             QTest::keyClick(t.days(), Qt::Key_Enter, Qt::KeypadModifier);
         },
         {QDate(2025, 3, 12)},
         QDate(2025, 3, 12)},
    };
    for (const Case& c : cases) {
        calendar.setSelectedDate(QDate(2025, 3, 5));
        QSignalSpy spy(&calendar, &kit::ui::MonthCalendar::dayChosen);
        c.act(*this);
        QStringList chosen, expected;
        for (const QList<QVariant>& args : spy) chosen.append(args.at(0).toDate().toString(Qt::ISODate));
        for (const QDate& d : c.chosen) expected.append(d.toString(Qt::ISODate));
        EXPECT_EQ(chosen, expected) << c.name;
        EXPECT_EQ(calendar.selectedDate(), c.selected) << c.name;
    }
}

}  // namespace
