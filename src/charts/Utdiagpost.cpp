/*
 * Draws goods by price as a pie chart in a window, with rows from a join of goods and suppliers.
 * The constructor makes the query before the chart, whose series reads it, and calls FormCreate
 * last, since ticking the box there runs a handler that dereferences both Series1 and Timer1.
 * After that the timer moves the pie, the checkbox switches the animation, and each showing reruns
 * the query and reloads the chart.
 */
#include "charts/Utdiagpost.h"

#include <QCheckBox>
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

TFmdiagtovar* Fmdiagtovar = nullptr;

TFmdiagtovar::TFmdiagtovar() : Form(u"Диаграмма товар-цена"_s, QSize(899, 437)) {
    // Opened here only to check the statement; the chart is loaded each time the window opens.
    Query1 = new kit::QueryCursor(this, data::kAlias);
    // An inner join: goods whose TPID matches no PID give no row, so they get no slice.
    Query1->setSql({u"select * from postavshik, tovar"_s, u"where PID=TPID"_s});
    Query1->open();
    buildChart();

    Timer1 = new QTimer(this);
    Timer1->setInterval(400);
    // Started before its signal is connected, which loses no tick: timeouts arrive through the
    // event loop, and that does not run between these lines.
    Timer1->start();
    onSignal(Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
    FormCreate();
}

void TFmdiagtovar::buildChart() {
    DBChart1 = new kit::chart::Chart(this);
    DBChart1->setGeometry(0, 0, 889, 409);
    DBChart1->title.text = {u"             Товар-цена"_s, u""_s};
    DBChart1->title.font = pointFont(16, BoldItalic, u"Arial"_s);
    DBChart1->title.color = colors::navy;
    DBChart1->gradient = {true, QColor(64, 0, 64), QColor(255, 0, 128)};
    DBChart1->legend.font = pointFont(6, Regular, u"Arial"_s);
    DBChart1->legend.fontColor = Qt::black;
    DBChart1->view3D.orthogonal = false;
    DBChart1->view3D.elevation = 315;
    DBChart1->view3D.rotation = 360;
    DBChart1->view3D.perspective = 0;
    DBChart1->view3D.zoom = 108;
    DBChart1->view3D.zoomText = true;
    DBChart1->view3DWalls = false;
    DBChart1->frameVisible = false;
    DBChart1->allowZoom = false;
    DBChart1->allowScroll = false;

    Series1 = new kit::chart::PieSeries(DBChart1);
    Series1->setDataSource(Query1, u"TName"_s, u"TCena"_s);
    Series1->marks.style = kit::chart::Marks::Style::Label;
    Series1->marks.arrowLength = 8;
    Series1->marks.font = pointFont(7, Regular, u"Arial"_s);
    Series1->marks.fontColor = Qt::black;

    // The button and the box are children of the chart, so their coordinates count from its
    // corner, not the window's.
    Button1 = button(DBChart1, u"Закрыть"_s, {800, 368, 75, 25}, [this] { Button1Click(); });
    Button1->setFont(pointFont(8, BoldItalic));

    CheckBox1 = new QCheckBox(u"Анимация"_s, DBChart1);
    CheckBox1->setGeometry(744, 208, 113, 17);
    CheckBox1->setFont(pointFont(10, BoldItalic));
    setTextColor(CheckBox1, colors::yellow);
    setBackground(CheckBox1, colors::maroon);
    // Toggled, not clicked: ticking the box by program runs the handler as a click does.
    onSignal(CheckBox1, &QCheckBox::toggled, [this] { CheckBox1Click(); });
}

void TFmdiagtovar::FormCreate() {
    StepX = -4;
    StepY = -3;
    // The box starts unticked, so this change emits toggled and runs CheckBox1Click.
    CheckBox1->setChecked(true);
}

void TFmdiagtovar::FormShow() {
    // A fresh run at each opening, so that the chart shows the data of the moment.
    Query1->close();
    Query1->open();
    // The series takes its data from Query1, so this must follow the reopening.
    DBChart1->refreshData();
}

void TFmdiagtovar::Button1Click() { close(); }

void TFmdiagtovar::CheckBox1Click() { kit::chart::switchAnimation(*Timer1, *Series1, CheckBox1->isChecked()); }

void TFmdiagtovar::Timer1Timer() { kit::chart::animatePie(*Series1, StepX, StepY); }
