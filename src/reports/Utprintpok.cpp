#include "reports/Utprintpok.h"

using namespace Qt::StringLiterals;

TFmprintpok* Fmprintpok = nullptr;

TFmprintpok::TFmprintpok() {
    Table1 = new kit::TableCursor(this, u"pokupatel.DB"_s);
    Table1->open();
    QuickRep1 = new kit::Report(this);
}
