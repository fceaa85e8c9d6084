#pragma once

#include "kit/store/QueryCursor.h"
#include "kit/ui/Form.h"

class QPushButton;

namespace kit::chart {
class Chart;
class HorizBarSeries;
}  // namespace kit::chart

// The supplier-goods bar chart window: a bar per goods item by its price, labelled with its
// supplier's surname; the mouse zooms and scrolls it.
class TFmdiagpost : public kit::ui::Form {
    Q_OBJECT
public:
    TFmdiagpost();

    kit::QueryCursor* Query1;
    kit::chart::Chart* DBChart1;
    kit::chart::HorizBarSeries* Series1;
    QPushButton* Button1;  // "Закрыть"

    void FormShow();
    void Button1Click();

protected:
    void showing() override { FormShow(); }

private:
    void buildChart();
};

extern TFmdiagpost* Fmdiagpost;
