/*
 * Builds the stock pie window from PieWindow and adds a caption of its own over the chart. The
 * base constructor must finish first, since the body styles the chart, series and check box it
 * made, and the caption takes the chart as its parent.
 */
#include "charts/Utdiagtovar.h"

#include <QCheckBox>
#include <QLabel>

#include "kit/chart/Chart.h"
#include "kit/chart/PieSeries.h"
#include "kit/ui/Controls.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;

TFmdiagsklad* Fmdiagsklad = nullptr;

namespace {

const QColor kRose(255, 0, 128);

}  // namespace

// The join gives one slice per stock record, so goods kept in two warehouses would have two
// slices, and a record whose goods do not exist has none. A tick of 100 ms means ten animation
// steps a second.
TFmdiagsklad::TFmdiagsklad()
    : PieWindow({.caption = u"Диаграмма Товар"_s,
                 .size = {942, 432},
                 .sql = {u"select * from  tovar, sklad"_s, u"where TID=STID"_s},
                 .labelField = u"TName"_s,
                 .valueField = u"SSum"_s,
                 .tickMs = 100,
                 .chart = {929, 401},
                 .closeCaption = u"Выход"_s,
                 .closeButton = {752, 360, 75, 25},
                 .animationBox = {600, 368, 137, 17}}) {
    DBChart1->bevelOuter = kit::chart::Chart::Bevel::Lowered;
    DBChart1->bevelInner = kit::chart::Chart::Bevel::Lowered;
    DBChart1->title.text = {u"С К Л А Д"_s};
    DBChart1->title.font = pointFont(16, BoldItalic, u"Arial"_s);
    DBChart1->title.color = colors::yellow;
    DBChart1->title.box = colors::navy;
    DBChart1->gradient = {true, colors::fuchsia, colors::navy};
    DBChart1->view3D.zoom = 124;
    DBChart1->view3D.vertOffset = 20;
    DBChart1->view3D.zoomText = false;

    Series1->marks.style = kit::chart::Marks::Style::LabelPercent;
    Series1->marks.backColor = kRose;

    setTextColor(CheckBox1, colors::navy);
    setBackground(CheckBox1, colors::fuchsia);

    Label1 = label(DBChart1, u"Сумма товаров, на реализацию(товар содержащийся на складе)"_s, {160, 40, 395, 13});
    // The font goes in before the resize because sizeHint depends on it; of the rectangle given
    // above, the position stays.
    Label1->setFont(pointFont(9, BoldItalic));
    Label1->resize(Label1->sizeHint());  // sized to its text, so that it shows all of it in our fonts
    setTextColor(Label1, colors::yellow);
    setBackground(Label1, colors::navy);
}
