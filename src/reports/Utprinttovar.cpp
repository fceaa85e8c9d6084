#include "reports/Utprinttovar.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

Tfmprinttovar* fmprinttovar = nullptr;

Tfmprinttovar::Tfmprinttovar() {
    Table1 = new kit::TableCursor(this, u"Tovar.DB"_s, data::kAlias);
    Table1->open();
    QuickRep1 = new kit::Report(this);
}
