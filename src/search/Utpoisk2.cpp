#include "search/Utpoisk2.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmpoisk2* Fmpoisk2 = nullptr;

TFmpoisk2::TFmpoisk2() : Form(u"Поиск товара"_s, QSize(518, 395)) {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from postavshik, tovar"_s, u"where TPID=PID"_s});
    Query1->open();
}
