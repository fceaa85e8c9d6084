#include "editing/Utnakl.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmnakl* Fmnakl = nullptr;

TFmnakl::TFmnakl() : Form(u"Накладная"_s, QSize(960, 517)) {
    nakl = new kit::TableCursor(this, u"Nakladnaya.DB"_s, data::kAlias);
    nakl->setIndexFieldNames(u"NtID"_s);
    Table1 = new kit::TableCursor(this, u"Sklad.DB"_s, data::kAlias);
    Table1->setIndexName(u"StID"_s);
    Table1->setMaster(nakl, u"NtID"_s);
    Table2 = new kit::TableCursor(this, u"Tovar.DB"_s, data::kAlias);
    Table2->setIndexFieldNames(u"TID"_s);
    Table2->setMaster(nakl, u"NtID"_s);
    nakl->open();
    Table1->open();
    Table2->open();
}
