#include "charts/Udiagtpost2.h"

#include <QPushButton>

#include "data/Store.h"
#include "kit/chart/BarSeries.h"
#include "kit/chart/Chart.h"
#include "kit/ui/Controls.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;

TFmdiagpost* Fmdiagpost = nullptr;

TFmdiagpost::TFmdiagpost() : Form(u"Диаграмма поставщик-товар"_s, QSize(737, 485), QPoint(124, 105)) {
    // Opened here only to check the statement; the chart is loaded each time the window opens.
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from postavshik, tovar "_s, u"where PID=TPID"_s});
    Query1->open();
    buildChart();
}

void TFmdiagpost::buildChart() {
    DBChart1 = new kit::chart::Chart(this);
    DBChart1->setGeometry(0, 0, 729, 457);
    DBChart1->title.text = {u"Поставщики-товар"_s};
    DBChart1->title.font = pointFont(16, BoldItalic, u"Arial"_s);
    DBChart1->title.color = colors::red;
    DBChart1->gradient = {true, Qt::white, colors::yellow};
    DBChart1->view3D.orthogonal = true;
    DBChart1->view3D.depthPercent = 15;
    DBChart1->view3DWalls = true;

    Series1 = new kit::chart::HorizBarSeries(DBChart1);
    Series1->setDataSource(Query1, u"PName1"_s, u"TCena"_s);
    Series1->marks.style = kit::chart::Marks::Style::Label;
    Series1->marks.arrowLength = 20;

    Button1 = button(DBChart1, u"Закрыть"_s, {648, 424, 75, 25}, [this] { Button1Click(); });
    Button1->setFont(pointFont(8, BoldItalic));
}

void TFmdiagpost::FormShow() {
    // A fresh run at each opening, so that the chart shows the data of the moment.
    DBChart1->refreshData();
}

void TFmdiagpost::Button1Click() { close(); }
