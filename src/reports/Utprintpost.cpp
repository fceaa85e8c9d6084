/*
 * Builds a report of suppliers with their goods from one joined query, opened before the report is
 * made on it. Each matching pair is a row, so a supplier with three goods comes up three times and
 * one with none is left out.
 */
#include "reports/Utprintpost.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;
using kit::report::Align;

Tfmprintpost* fmprintpost = nullptr;

Tfmprintpost::Tfmprintpost() {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    // The order keeps a supplier's rows together. The detail fields below are looked up by the
    // column names of both tables.
    Query1->setSql({u"select * from postavshik, tovar"_s, u"where PID=TPID"_s, u"order by PID"_s});
    Query1->open();
    QuickRep1 = new kit::Report(this, Query1);
    constexpr double top = 2.12;

    QuickRep1->title().setHeight(13.23).addLabel(u"Поставщик - товар"_s, 59.27, top).withFont(16, true);

    kit::report::Band& header = QuickRep1->columnHeader().setHeight(9.53).setFramed().setBold();
    header.addLabel(u"№"_s, 4.23, 2.91);
    // The other captions are centred in boxes of their own and wrap at word boundaries.
    header.addLabel(u"Фамилия"_s, 21.17, top).box(17.20, Align::Center);
    header.addLabel(u"Имя"_s, 48.68, top).box(10.85, Align::Center);
    header.addLabel(u"Отчество"_s, 71.97, top).box(17.20, Align::Center);
    header.addLabel(u"Наимен. товара"_s, 97.37, top).box(36.25, Align::Center);
    header.addLabel(u"Кол-во"_s, 171.45, top).box(17.20, Align::Center);

    kit::report::Band& detail = QuickRep1->detail().setHeight(6.61).setFramed();
    detail.addField(u"PID"_s, 4.23, 0.79);
    detail.addField(u"PName1"_s, 21.17, top);
    detail.addField(u"PName2"_s, 48.68, top);
    detail.addField(u"PName3"_s, 71.97, top);
    // The field starts 4.23 to the right of its caption's offset, 101.60 against 97.37.
    detail.addField(u"TName"_s, 101.60, top);
    detail.addField(u"TKol-vo"_s, 179.92, top);
}
