#pragma once

#include <QDate>
#include <QIcon>
#include <QStaticText>
#include <QWheelEvent>
#include <QWidget>
#include <array>

#include "kit/ui/MonthPage.h"
#include "kit/ui/WheelSteps.h"

class QSpinBox;

namespace kit::ui {

// A month calendar holding one selected day, painted by itself: a title with the month, the year
// and arrows to the months around, the names of the days, and six weeks of days. A new day of the
// same month repaints two days, not the calendar.
//
// It offers the dates the store holds: no month beyond the first or the last is shown, and a day
// beyond them, still on the page, is blank and cannot be selected or chosen.
//
// dayChosen is the clerk choosing a day: a click on it, or Return or Enter on the selected one, so
// that the keyboard can do what the mouse does. Setting the day from the program, and moving the
// selection with the keys, choose nothing. The arrows, the wheel, the month's list (a click on the
// month) and the year's entry (a click on the year) show another month and select nothing.
class MonthCalendar : public QWidget {
    Q_OBJECT
public:
    explicit MonthCalendar(QWidget* parent);

    QDate selectedDate() const { return selected_; }
    // Shows the day's month; an invalid date, or one the store cannot hold, is ignored.
    void setSelectedDate(QDate date);
    int yearShown() const { return page_.year(); }
    int monthShown() const { return page_.month(); }
    void setCurrentPage(int year, int month);
    // Where a day of the page shown is drawn; empty for a day off it.
    QRect dayRect(QDate date) const;
    // Where the title shows the month, whose list a click opens, and the year, typed after a click.
    QRect monthRect() const;
    QRect yearRect() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void dayChosen(QDate date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Part { Days, Previous, Next, Month, Year };

    int titleHeight() const { return titleHeight_; }
    void layOutForFont();
    void takeArrows();
    QRect cellRect(int row, int column) const;  // row 0 holds the names of the days
    Part partAt(QPoint point) const;
    int cellAt(QPoint point) const;  // week * 7 + column, or -1 off the days

    void select(QDate date);
    void showPage(const MonthPage& page);
    void chooseMonth();
    void editYear();
    void endYearEdit(bool keep);

    void paintTitle(QPainter& p) const;
    void paintDayNames(QPainter& p) const;
    void paintDay(QPainter& p, int cell) const;

    QDate selected_;
    MonthPage page_;
    // The day a press began on, and its cell: it is chosen if the release is on that cell too, also
    // when the press showed the day's month and so put another day there.
    QDate pressed_;
    int pressedCell_ = -1;
    WheelSteps wheel_{QWheelEvent::DefaultDeltasPerStep};  // a month a notch
    int titleHeight_ = 0;  // from the font: layOutForFont measures it again when the font changes
    // The days' numbers, laid out once for the font: a new day repaints two of them.
    mutable std::array<QStaticText, 31> dayNumbers_;
    // The style's arrows, read from its files once: reading them costs more than the whole title.
    QIcon previousArrow_, nextArrow_;
    QSpinBox* yearEdit_ = nullptr;
    int yearBeforeEdit_ = 0;
};

}  // namespace kit::ui
