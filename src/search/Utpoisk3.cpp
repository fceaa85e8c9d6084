#include "search/Utpoisk3.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmpoisk3* Fmpoisk3 = nullptr;

TFmpoisk3::TFmpoisk3() : Form(u"Поиск покупателей"_s, QSize(381, 360)) {
    Table1 = new kit::TableCursor(this, u"pokupatel.DB"_s, data::kAlias);
    Table1->open();
}
