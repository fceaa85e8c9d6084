/*
 * Shows goods joined with their warehouse rows in a grid and narrows them by a minimum sum. The
 * constructor declares the fields, connects the cursor to the grid through a data source and opens
 * the query. The filter button swaps the SQL on that same cursor, so the fields and the grid serve
 * both the first query and the filtered ones.
 */
#include "search/Utzaptovar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/Store.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/Formats.h"
#include "kit/store/QueryCursor.h"
#include "kit/ui/Controls.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;
using kit::FieldType;

TFmzaptovar* Fmzaptovar = nullptr;

TFmzaptovar::TFmzaptovar() : Form(u"Запрос Товар-склад"_s, QSize(949, 477)) {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from tovar, sklad"_s, u"where TID=STID"_s, u"Order by TID"_s});
    declareFields();
    DataSource1 = new kit::DataSource(Query1, this);
    buildControls();
    Query1->open();
}

void TFmzaptovar::declareFields() {
    Query1TID = &Query1->addField(u"TID"_s, FieldType::Float).describe(u"№товара"_s, 9);
    Query1TName = &Query1->addField(u"TName"_s, FieldType::String, 20).describe(u"Наименование"_s, 24);
    Query1TEdIzm = &Query1->addField(u"TEdIzm"_s, FieldType::String, 4).describe(u"Ед.изм."_s, 10);
    // This is the quantity from the goods table; Query1SKolvo below is the one from the warehouse
    // row. Their titles tell them apart in the grid.
    Query1TKolvo = &Query1->addField(u"TKol-vo"_s, FieldType::Float).describe(u"Кол-во поставки"_s, 12);
    Query1TCena = &Query1->addField(u"TCena"_s, FieldType::Currency).describe(u"Текущая цена"_s, 12);
    Query1TPID = &Query1->addField(u"TPID"_s, FieldType::Float).describe(u"№поставщика"_s, 12);
    Query1SID = &Query1->addField(u"SID"_s, FieldType::Float).describe(u"№склада"_s, 12);
    Query1SS = &Query1->addField(u"SS"_s, FieldType::Float).describe(u"Площадь склада, м.кв."_s, 12);
    Query1SKolvo = &Query1->addField(u"SKol-vo"_s, FieldType::Float).describe(u"Кол-во товара на складе"_s, 12);
    Query1SCena = &Query1->addField(u"SCena"_s, FieldType::Currency).describe(u"Отпускная цена"_s, 12);
    // Read from the warehouse row as stored, not calculated here, so the filter can compare it in
    // SQL.
    Query1SSum = &Query1->addField(u"SSum"_s, FieldType::Currency).describe(u"Сумма"_s, 10);
}

void TFmzaptovar::buildControls() {
    setBackground(this, colors::gray);

    DBGrid1 = new kit::DBGrid(this, DataSource1);
    DBGrid1->setGeometry(6, 8, 929, 193);
    DBGrid1->setAccessibleName(u"Товар-склад"_s);

    // The prompt, entry and button share a centre line near x = 470: 270 + 400 / 2 is 470, while
    // 398 + 145 / 2 and 433 + 75 / 2 are both 470.5. Moving one means moving the others.
    QLabel* prompt =
        label(this, u"Введите сумму, которая является min пределом\nобщей суммы-продажи товара и нажмите OK"_s,
              {270, 216, 400, 34});
    prompt->setAlignment(Qt::AlignHCenter);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(398, 258, 145, 21);
    prompt->setBuddy(Edit1);
    Button1 = button(this, u"OK"_s, {433, 290, 75, 25}, [this] { Button1Click(); });

    Button2 = button(this, u"Закрыть"_s, {854, 412, 75, 25}, [this] { Button2Click(); });
}

// Each use starts again from the whole join, keeping its order. A minimum that is no number leaves
// the cursor closed, its grid empty until a later filter succeeds.
void TFmzaptovar::Button1Click() {
    Query1->close();
    // The comparison is strict: with a minimum of 100, a row with a sum of exactly 100 is left out
    // and one with 101 stays.
    Query1->setSql({u"select * from tovar, sklad"_s, u"where TID=STID and SSum>:minimum"_s, u"Order by TID"_s});
    // The value must be set before the open, since the SQL now names a parameter.
    Query1->setParam(kit::formats::queryNumber(Edit1->text()));
    Query1->open();
}

void TFmzaptovar::Button2Click() { close(); }
