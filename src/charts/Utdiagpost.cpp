/*
 * Builds a pie window on top of PieWindow. The initializer hands over the query, the two fields,
 * the places and the tick length; the base constructor opens the query and makes the chart, series
 * and controls, so the body can style them through their pointers.
 */
#include "charts/Utdiagpost.h"

#include <QCheckBox>
#include <QPushButton>

#include "kit/chart/Chart.h"
#include "kit/chart/PieSeries.h"
#include "kit/ui/Controls.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;

TFmdiagtovar* Fmdiagtovar = nullptr;

// The join leaves out goods whose supplier is missing: in the demo data goods 38, with supplier
// 99, gets no slice.
TFmdiagtovar::TFmdiagtovar()
    : PieWindow({.caption = u"Диаграмма товар-цена"_s,
                 .size = {899, 437},
                 .sql = {u"select * from postavshik, tovar"_s, u"where PID=TPID"_s},
                 .labelField = u"TName"_s,
                 .valueField = u"TCena"_s,
                 .tickMs = 400,
                 .chart = {889, 409},
                 .closeCaption = u"Закрыть"_s,
                 .closeButton = {800, 368, 75, 25},
                 .animationBox = {744, 208, 113, 17}}) {
    DBChart1->title.text = {u"             Товар-цена"_s, u""_s};
    DBChart1->title.font = pointFont(16, BoldItalic, u"Arial"_s);
    DBChart1->title.color = colors::navy;
    DBChart1->gradient = {true, QColor(64, 0, 64), QColor(255, 0, 128)};
    DBChart1->view3D.zoom = 108;
    DBChart1->view3D.zoomText = true;

    Series1->marks.style = kit::chart::Marks::Style::Label;

    Button1->setFont(pointFont(8, BoldItalic));
    setTextColor(CheckBox1, colors::yellow);
    setBackground(CheckBox1, colors::maroon);
}
