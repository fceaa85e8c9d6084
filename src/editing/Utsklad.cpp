#include "editing/Utsklad.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmsklad* Fmsklad = nullptr;

TFmsklad::TFmsklad() : Form(u"Склад"_s, QSize(787, 375)) {
    Table1 = new kit::TableCursor(this, u"Sklad.DB"_s, data::kAlias);
    Table2 = new kit::TableCursor(this, u"Tovar.DB"_s, data::kAlias);
    Table2->setIndexFieldNames(u"TID"_s);
    Table2->setMaster(Table1, u"StID"_s);
    Table1->open();
    Table2->open();
}
