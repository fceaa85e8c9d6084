/*
 * Prints the supplier list from the whole postavshik.DB table, with no filter or sort of its own.
 * The constructor does all the work: it opens the cursor, builds the report on it, then fills the
 * title, heading and detail bands.
 */
#include "reports/Utprintpost2.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

TFmprintpost2* Fmprintpost2 = nullptr;

TFmprintpost2::TFmprintpost2() {
    Table1 = new kit::TableCursor(this, u"postavshik.DB"_s, data::kAlias);
    Table1->open();
    QuickRep2 = new kit::Report(this, Table1);
    constexpr double top = 2.12;

    QuickRep2->title().setHeight(10.58).addLabel(u"Поставщики"_s, 69.85, top).withFont(16, true, true);

    kit::report::Band& header = QuickRep2->columnHeader().setHeight(9.00).setFramed();
    kit::report::Band& detail = QuickRep2->detail().setHeight(7.41);
    // Each entry pairs a heading and its position with a field and its position. Only the address
    // differs between the two: heading at 93.13, field at 82.55.
    kit::report::addColumns(header, detail,
                            {
                                {u"№"_s, 4.23, u"PID"_s, 4.23},
                                {u"Фамилия"_s, 14.82, u"PName1"_s, 14.82},
                                {u"Имя"_s, 38.10, u"PName2"_s, 38.10},
                                {u"Отчество"_s, 59.27, u"PName3"_s, 59.27},
                                {u"Адрес"_s, 93.13, u"PAdress"_s, 82.55},
                                {u"Банк.рекв."_s, 137.58, u"PRekv"_s, 137.58},
                                {u"E-Mail"_s, 162.98, u"PEMail"_s, 162.98},
                            },
                            top);
}
