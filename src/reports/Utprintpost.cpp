#include "reports/Utprintpost.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

Tfmprintpost* fmprintpost = nullptr;

Tfmprintpost::Tfmprintpost() {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from postavshik, tovar"_s, u"where PID=TPID"_s, u"order by PID"_s});
    Query1->open();
    QuickRep1 = new kit::Report(this);
}
