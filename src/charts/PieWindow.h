#pragma once

#include <QRect>
#include <QSize>
#include <QStringList>

#include "kit/store/QueryCursor.h"
#include "kit/ui/Form.h"

class QCheckBox;
class QPushButton;
class QTimer;

namespace kit::chart {
class Chart;
class PieSeries;
}  // namespace kit::chart

// What the two pie windows share: a 3-D pie of one value per row of a query, loaded afresh each
// time the window opens, that turns and swells on a timer while "Анимация" is ticked, from start-up
// on, shown or not, and a button that closes the window. Each window gives its texts and places
// and then sets the rest of its chart's look itself.
class PieWindow : public kit::ui::Form {
    Q_OBJECT
public:
    kit::QueryCursor* Query1;
    kit::chart::Chart* DBChart1;
    kit::chart::PieSeries* Series1;
    QPushButton* Button1;  // closes the window
    QCheckBox* CheckBox1;  // "Анимация"
    QTimer* Timer1;

    // Pixels per tick of the pie's horizontal and vertical radius; only their signs change.
    int StepX = 0;
    int StepY = 0;

    void FormCreate();
    void FormShow();
    void Button1Click();
    void CheckBox1Click();
    void Timer1Timer();

protected:
    struct Setup {
        QString caption;
        QSize size;
        QStringList sql;
        QString labelField;  // the slices' labels
        QString valueField;  // the slices' sizes
        int tickMs;
        QSize chart;
        QString closeCaption;
        QRect closeButton;
        QRect animationBox;
    };
    explicit PieWindow(const Setup& setup);

    void showing() override { FormShow(); }
};
