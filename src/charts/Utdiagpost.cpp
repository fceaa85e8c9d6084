#include "charts/Utdiagpost.h"

using namespace Qt::StringLiterals;

TFmdiagtovar* Fmdiagtovar = nullptr;

TFmdiagtovar::TFmdiagtovar() : Form(u"Диаграмма товар-цена"_s, QSize(899, 437)) {
    Query1 = new kit::QueryCursor(this);
    Query1->setSql({u"select * from postavshik, tovar"_s, u"where PID=TPID"_s});
    Query1->open();
}
