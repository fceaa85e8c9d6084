/*
 * Places a month on the grid by one anchor, the first date shown; dates become cells by counting
 * days from it.
 */
#include "kit/ui/MonthPage.h"

namespace kit::ui {

MonthPage::MonthPage(int year, int month, Qt::DayOfWeek firstDay) : year_(year), month_(month), firstDay_(firstDay) {
    const QDate firstOfMonth(year, month, 1);
    int before = (firstOfMonth.dayOfWeek() - firstDay + kDays) % kDays;
    // With 0 turned into 7, a 31-day month still ends at cell 37, within 0 to 41.
    if (before == 0) before = kDays;
    first_ = firstOfMonth.addDays(-before);
}

Qt::DayOfWeek MonthPage::dayOfColumn(int column) const { return Qt::DayOfWeek((firstDay_ - 1 + column) % kDays + 1); }

std::optional<int> MonthPage::cellOf(QDate date) const {
    const qint64 cell = first_.daysTo(date);
    // daysTo gives 0 for an invalid date, which would pass for cell 0.
    if (!date.isValid() || cell < 0 || cell >= kWeeks * kDays) return std::nullopt;
    return int(cell);
}

MonthPage MonthPage::movedBy(int months) const {
    const QDate moved = QDate(year_, month_, 1).addMonths(months);
    return {moved.year(), moved.month(), firstDay_};
}

}  // namespace kit::ui
