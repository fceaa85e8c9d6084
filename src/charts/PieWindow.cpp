#include "charts/PieWindow.h"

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

PieWindow::PieWindow(const Setup& setup) : Form(setup.caption, setup.size) {
    // Opened here only to check the statement; the chart is loaded each time the window opens.
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql(setup.sql);
    Query1->open();

    DBChart1 = new kit::chart::Chart(this);
    DBChart1->setGeometry(QRect({0, 0}, setup.chart));
    DBChart1->legend.font = pointFont(6, Regular, u"Arial"_s);
    DBChart1->legend.fontColor = Qt::black;
    DBChart1->view3D.orthogonal = false;
    DBChart1->view3D.elevation = 315;
    DBChart1->view3D.rotation = 360;
    DBChart1->view3D.perspective = 0;
    DBChart1->view3DWalls = false;
    DBChart1->frameVisible = false;
    DBChart1->allowZoom = false;
    DBChart1->allowScroll = false;

    Series1 = new kit::chart::PieSeries(DBChart1);
    Series1->setDataSource(Query1, setup.labelField, setup.valueField);
    Series1->marks.arrowLength = 8;
    Series1->marks.font = pointFont(7, Regular, u"Arial"_s);
    Series1->marks.fontColor = Qt::black;

    Button1 = button(DBChart1, setup.closeCaption, setup.closeButton, [this] { Button1Click(); });

    CheckBox1 = new QCheckBox(u"Анимация"_s, DBChart1);
    CheckBox1->setGeometry(setup.animationBox);
    CheckBox1->setFont(pointFont(10, BoldItalic));
    // Toggled, not clicked: ticking the box by program runs the handler as a click does.
    onSignal(CheckBox1, &QCheckBox::toggled, [this] { CheckBox1Click(); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(setup.tickMs);
    Timer1->start();
    onSignal(Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
    FormCreate();
}

void PieWindow::FormCreate() {
    StepX = -4;
    StepY = -3;
    CheckBox1->setChecked(true);
}

void PieWindow::FormShow() {
    // A fresh run at each opening, so that the chart shows the data of the moment.
    DBChart1->refreshData();
}

void PieWindow::Button1Click() { close(); }

void PieWindow::CheckBox1Click() { kit::chart::switchAnimation(*Timer1, *Series1, CheckBox1->isChecked()); }

void PieWindow::Timer1Timer() { kit::chart::animatePie(*Series1, StepX, StepY); }
