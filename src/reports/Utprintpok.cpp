/*
 * Builds the buyers report: it opens a cursor on the buyers table, hands it to the report, then
 * lays out a title, a framed caption row and a detail band naming the table's fields.
 */
#include "reports/Utprintpok.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

// The constructor does not set this pointer; it is null until assigned.
TFmprintpok* Fmprintpok = nullptr;

TFmprintpok::TFmprintpok() {
    Table1 = new kit::TableCursor(this, u"pokupatel.DB"_s, data::kAlias);
    Table1->open();
    QuickRep1 = new kit::Report(this, Table1);
    constexpr double top = 2.12;

    QuickRep1->title().setHeight(10.58).addLabel(u"Покупатели"_s, 67.73, top).withFont(16, true);

    kit::report::Band& header = QuickRep1->columnHeader().setHeight(8.73).setFramed();
    kit::report::Band& detail = QuickRep1->detail().setHeight(7.14);
    // Each row pairs a caption and its offset with a field and its own offset, as 2.12 and 8.47
    // for the number.
    kit::report::addColumns(header, detail,
                            {
                                {u"№покупателя"_s, 2.12, u"PokID"_s, 8.47},
                                {u"Фамилия"_s, 31.75, u"PokName1"_s, 31.75},
                                {u"Имя"_s, 55.03, u"PokName2"_s, 55.03},
                                {u"Адрес"_s, 82.55, u"PokAdress"_s, 82.55},
                                {u"Банк-е рекв."_s, 137.58, u"PokRekv"_s, 137.58},
                                {u"Телефон"_s, 167.22, u"PokTel"_s, 169.33},
                            },
                            top);
}
