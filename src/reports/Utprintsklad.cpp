/*
 * Prints the warehouse list by joining goods with their warehouse rows. The constructor opens the
 * query, builds the report on that cursor and then lays out its bands.
 */
#include "reports/Utprintsklad.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmprintsklad* Fmprintsklad = nullptr;

TFmprintsklad::TFmprintsklad() {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    // Only matching pairs come through: goods without a warehouse row are left out, and goods with
    // two rows print twice. No order is asked for.
    Query1->setSql({u"select * from tovar, sklad"_s, u"where TID=STID"_s});
    Query1->open();
    QuickRep1 = new kit::Report(this, Query1);
    constexpr double top = 2.12;

    QuickRep1->title().setHeight(10.58).addLabel(u"Склад"_s, 71.97, top).withFont(16, true);

    kit::report::Band& header = QuickRep1->columnHeader().setHeight(8.47).setFramed().setBold();
    kit::report::Band& detail = QuickRep1->detail().setHeight(6.61);
    // Headings and fields have separate positions, such as 6.35 and 10.58 for SID.
    kit::report::addColumns(header, detail,
                            {
                                {u"№склада"_s, 6.35, u"SID"_s, 10.58},
                                {u"№товара"_s, 35.98, u"StID"_s, 40.22},
                                {u"Наименование"_s, 61.38, u"TName"_s, 61.38},
                                {u"Кол-во"_s, 103.72, u"SKol-vo"_s, 105.83},
                                {u"Отпускная цена"_s, 127.00, u"SCena"_s, 133.35},
                                {u"Сумма"_s, 167.22, u"SSum"_s, 167.22},
                            },
                            top);
}
