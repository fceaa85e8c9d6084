#include "charts/Utdiagpost.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmdiagtovar* Fmdiagtovar = nullptr;

TFmdiagtovar::TFmdiagtovar() : Form(u"Диаграмма товар-цена"_s, QSize(899, 437)) {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from postavshik, tovar"_s, u"where PID=TPID"_s});
    Query1->open();
}
