#pragma once

#include <QDate>
#include <optional>

namespace kit::ui {

// The six weeks a month calendar shows for one month: the weeks start on the locale's first day,
// and at least one day of the month before is shown, so that the first row is never the month's
// own first week alone.
class MonthPage {
public:
    static constexpr int kWeeks = 6;
    static constexpr int kDays = 7;

    MonthPage(int year, int month, Qt::DayOfWeek firstDay);

    int year() const { return year_; }
    int month() const { return month_; }
    Qt::DayOfWeek dayOfColumn(int column) const;

    QDate dateAt(int week, int column) const { return first_.addDays(week * kDays + column); }
    // Where a date is shown, as week * kDays + column; none for a date off the page.
    std::optional<int> cellOf(QDate date) const;
    bool inMonth(QDate date) const { return date.year() == year_ && date.month() == month_; }

    // The same page a number of months on (or back, for a negative number).
    MonthPage movedBy(int months) const;

    bool operator==(const MonthPage&) const = default;

private:
    int year_, month_;
    Qt::DayOfWeek firstDay_;
    QDate first_;  // the first date shown
};

}  // namespace kit::ui
