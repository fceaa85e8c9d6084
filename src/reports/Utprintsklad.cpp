#include "reports/Utprintsklad.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmprintsklad* Fmprintsklad = nullptr;

TFmprintsklad::TFmprintsklad() {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from tovar, sklad"_s, u"where TID=STID"_s});
    Query1->open();
    QuickRep1 = new kit::Report(this);
}
