/*
 * Prints the goods list from the whole Tovar.DB table. The constructor opens the cursor, builds
 * the report on it and places each heading and field by hand.
 */
#include "reports/Utprinttovar.h"

#include "data/Store.h"

using namespace Qt::StringLiterals;

Tfmprinttovar* fmprinttovar = nullptr;

Tfmprinttovar::Tfmprinttovar() {
    Table1 = new kit::TableCursor(this, u"Tovar.DB"_s, data::kAlias);
    Table1->open();
    QuickRep1 = new kit::Report(this, Table1);
    constexpr double top = 2.12;

    QuickRep1->title().setHeight(10.58).addLabel(u"Товар"_s, 71.97, top).withFont(16, true);

    kit::report::Band& header = QuickRep1->columnHeader().setHeight(7.94).setFramed().setBold();
    header.addLabel(u"№товара"_s, 4.23, top);
    header.addLabel(u"Наименование"_s, 35.98, top);
    // This heading sets its own font on top of the bold given to the band.
    header.addLabel(u"Ед.измерения"_s, 93.13, top).withFont(11, true, true);
    header.addLabel(u"Поставочная цена"_s, 131.23, top);
    header.addLabel(u"Кол-во"_s, 169.33, top);

    kit::report::Band& detail = QuickRep1->detail().setHeight(7.14).setFramed();
    // Fields keep the order of the headings but not their positions: TID starts right of its
    // heading, TName left of it.
    detail.addField(u"TID"_s, 10.58, top);
    detail.addField(u"TName"_s, 29.63, top);
    detail.addField(u"TEdIzm"_s, 103.72, top);
    detail.addField(u"TCena"_s, 143.93, top);
    detail.addField(u"TKol-vo"_s, 173.57, top);
}
