#include "charts/Udiagtpost2.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmdiagpost* Fmdiagpost = nullptr;

TFmdiagpost::TFmdiagpost() : Form(u"Диаграмма поставщик-товар"_s, QSize(737, 485), QPoint(124, 105)) {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from postavshik, tovar "_s, u"where PID=TPID"_s});
    Query1->open();
}
