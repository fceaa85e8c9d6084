#include "charts/Utdiagtovar.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmdiagsklad* Fmdiagsklad = nullptr;

TFmdiagsklad::TFmdiagsklad() : Form(u"Диаграмма Товар"_s, QSize(942, 432)) {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from  tovar, sklad"_s, u"where TID=STID"_s});
    Query1->open();
}
