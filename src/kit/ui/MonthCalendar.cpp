#include "kit/ui/MonthCalendar.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace kit::ui {

MonthCalendar::MonthCalendar(QWidget* parent) : QCalendarWidget(parent) {
    setVerticalHeaderFormat(NoVerticalHeader);  // no week numbers, as the platform's calendar
    // selectionChanged would also fire when the program sets the day; only the clerk's choice counts.
    connect(this, &QCalendarWidget::clicked, this, &MonthCalendar::dayChosen);
    // The days are a view inside the widget, and it has the keyboard focus.
    if (auto* days = findChild<QAbstractItemView*>()) days->installEventFilter(this);
}

// The widget's own activated signal comes from Return and also from a double click, which has
// already been a click; so the keys are taken here.
bool MonthCalendar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Select:
                Q_EMIT dayChosen(selectedDate());
                return true;
            default:
                break;
        }
    }
    return QCalendarWidget::eventFilter(watched, event);
}

}  // namespace kit::ui
