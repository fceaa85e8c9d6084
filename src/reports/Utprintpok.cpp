#include "reports/Utprintpok.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmprintpok* Fmprintpok = nullptr;

TFmprintpok::TFmprintpok() {
    Table1 = new kit::TableCursor(this, u"pokupatel.DB"_s, data::kAlias);
    Table1->open();
    QuickRep1 = new kit::Report(this);
}
