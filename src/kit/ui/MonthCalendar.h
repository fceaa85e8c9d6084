#pragma once

#include <QCalendarWidget>
#include <QDate>

namespace kit::ui {

// A month calendar holding one selected day. dayChosen is the clerk choosing a day: a click on it,
// or Return or Enter on the selected one, so that the keyboard can do what the mouse does. Setting
// the day from the program, and moving the selection with the arrow keys, choose nothing.
class MonthCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit MonthCalendar(QWidget* parent);

Q_SIGNALS:
    void dayChosen(QDate date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kit::ui
