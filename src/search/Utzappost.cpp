#include "search/Utzappost.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmzappost* Fmzappost = nullptr;

TFmzappost::TFmzappost() : Form(u"Запрос Поставщик-товар"_s, QSize(965, 469)) {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"Select * From postavshik, tovar"_s, u"Where PID=TPID"_s, u"Order by PID"_s});
    Query1->open();
}
