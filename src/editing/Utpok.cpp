#include "editing/Utpok.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmpok* Fmpok = nullptr;

TFmpok::TFmpok() : Form(u"Покупатель"_s, QSize(932, 480)) {
    Table1 = new kit::TableCursor(this, u"pokupatel.DB"_s, data::kAlias);
    Table2 = new kit::TableCursor(this, u"Nakladnaya.DB"_s, data::kAlias);
    Table2->setIndexName(u"NpokID"_s);
    Table2->setMaster(Table1, u"PokID"_s);
    Table1->open();
    Table2->open();
}
