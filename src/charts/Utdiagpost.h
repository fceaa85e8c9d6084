#pragma once

#include "kit/store/QueryCursor.h"
#include "kit/ui/Form.h"

class QCheckBox;
class QPushButton;
class QTimer;

namespace kit::chart {
class Chart;
class PieSeries;
}  // namespace kit::chart

// The goods-price pie chart window: a slice per goods item by its price, which turns and swells
// on a timer while "Анимация" is ticked, from start-up on, shown or not.
class TFmdiagtovar : public kit::ui::Form {
    Q_OBJECT
public:
    TFmdiagtovar();

    kit::QueryCursor* Query1;
    kit::chart::Chart* DBChart1;
    kit::chart::PieSeries* Series1;
    QPushButton* Button1;  // "Закрыть"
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
    void showing() override { FormShow(); }

private:
    void buildChart();
};

extern TFmdiagtovar* Fmdiagtovar;
