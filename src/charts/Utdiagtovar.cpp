/*
 * Shows stock entries as pie slices sized by SSum and named through a join with the goods table.
 * Construction runs from query to chart to timer to FormCreate, and that order matters: the series
 * is given Query1, and ticking the box in FormCreate at once uses Timer1 and Series1. Later the
 * two sides run apart: FormShow refreshes the data, while the timer and the checkbox deal with the
 * animation alone.
 */
#include "charts/Utdiagtovar.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "data/Store.h"
#include "kit/chart/Chart.h"
#include "kit/chart/PieAnimation.h"
#include "kit/chart/PieSeries.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Guard.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;

TFmdiagsklad* Fmdiagsklad = nullptr;

namespace {

const QColor kRose(255, 0, 128);

}  // namespace

TFmdiagsklad::TFmdiagsklad() : Form(u"Диаграмма Товар"_s, QSize(942, 432)) {
    // Opened here only to check the statement; the chart is loaded each time the window opens.
    Query1 = new kit::QueryCursor(this, data::kAlias);
    // Gives one row per stock entry, not per goods item: goods kept in two warehouses come up
    // twice, while goods with no stock entry, and entries for unknown goods, drop out.
    Query1->setSql({u"select * from  tovar, sklad"_s, u"where TID=STID"_s});
    Query1->open();
    buildChart();

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    Timer1->start();
    onSignal(Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
    FormCreate();
}

void TFmdiagsklad::buildChart() {
    DBChart1 = new kit::chart::Chart(this);
    DBChart1->setGeometry(0, 0, 929, 401);
    DBChart1->bevelOuter = kit::chart::Chart::Bevel::Lowered;
    DBChart1->bevelInner = kit::chart::Chart::Bevel::Lowered;
    DBChart1->title.text = {u"С К Л А Д"_s};
    DBChart1->title.font = pointFont(16, BoldItalic, u"Arial"_s);
    DBChart1->title.color = colors::yellow;
    DBChart1->title.box = colors::navy;
    DBChart1->gradient = {true, colors::fuchsia, colors::navy};
    DBChart1->legend.font = pointFont(6, Regular, u"Arial"_s);
    DBChart1->legend.fontColor = Qt::black;
    DBChart1->view3D.orthogonal = false;
    DBChart1->view3D.elevation = 315;
    DBChart1->view3D.rotation = 360;
    DBChart1->view3D.perspective = 0;
    DBChart1->view3D.zoom = 124;
    DBChart1->view3D.vertOffset = 20;
    DBChart1->view3D.zoomText = false;
    DBChart1->view3DWalls = false;
    DBChart1->frameVisible = false;
    DBChart1->allowZoom = false;
    DBChart1->allowScroll = false;

    Series1 = new kit::chart::PieSeries(DBChart1);
    // A slice weighs goods by value, not by count: in the demo data 150 packs at 465.00 weigh
    // 69750, more than 820 pens at 24.50, which make 20090.
    Series1->setDataSource(Query1, u"TName"_s, u"SSum"_s);
    Series1->marks.style = kit::chart::Marks::Style::LabelPercent;
    Series1->marks.arrowLength = 8;
    Series1->marks.font = pointFont(7, Regular, u"Arial"_s);
    Series1->marks.fontColor = Qt::black;
    Series1->marks.backColor = kRose;

    Button1 = button(DBChart1, u"Выход"_s, {752, 360, 75, 25}, [this] { Button1Click(); });

    CheckBox1 = new QCheckBox(u"Анимация"_s, DBChart1);
    CheckBox1->setGeometry(600, 368, 137, 17);
    CheckBox1->setFont(pointFont(10, BoldItalic));
    setTextColor(CheckBox1, colors::navy);
    setBackground(CheckBox1, colors::fuchsia);
    // Toggled, not clicked: ticking the box by program runs the handler as a click does.
    onSignal(CheckBox1, &QCheckBox::toggled, [this] { CheckBox1Click(); });

    Label1 = label(DBChart1, u"Сумма товаров, на реализацию(товар содержащийся на складе)"_s, {160, 40, 395, 13});
    // The font goes first because sizeHint depends on it; of the rectangle given above, only the
    // position 160, 40 survives the resize.
    Label1->setFont(pointFont(9, BoldItalic));
    Label1->resize(Label1->sizeHint());  // sized to its text, so that it shows all of it in our fonts
    setTextColor(Label1, colors::yellow);
    setBackground(Label1, colors::navy);
}

void TFmdiagsklad::FormCreate() {
    StepX = -4;
    StepY = -3;
    // Runs CheckBox1Click through toggled, because a new QCheckBox is unticked; on a box already
    // ticked it would emit nothing.
    CheckBox1->setChecked(true);
}

void TFmdiagsklad::FormShow() {
    // A fresh run at each opening, so that the chart shows the data of the moment.
    Query1->close();
    Query1->open();
    DBChart1->refreshData();
}

void TFmdiagsklad::Button1Click() { close(); }

// The signal toggled is emitted after the state has changed, so isChecked already gives the new
// one.
void TFmdiagsklad::CheckBox1Click() { kit::chart::switchAnimation(*Timer1, *Series1, CheckBox1->isChecked()); }

void TFmdiagsklad::Timer1Timer() { kit::chart::animatePie(*Series1, StepX, StepY); }
