#include "search/Utzaptovar.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmzaptovar* Fmzaptovar = nullptr;

TFmzaptovar::TFmzaptovar() : Form(u"Запрос Товар-склад"_s, QSize(949, 477)) {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from tovar, sklad"_s, u"where TID=STID"_s, u"Order by TID"_s});
    Query1->open();
}
