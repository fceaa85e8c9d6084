#include "reports/Utprintpost2.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmprintpost2* Fmprintpost2 = nullptr;

TFmprintpost2::TFmprintpost2() {
    Table1 = new kit::TableCursor(this, u"postavshik.DB"_s, data::kAlias);
    Table1->open();
    QuickRep2 = new kit::Report(this);
}
