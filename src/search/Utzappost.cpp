/*
 * Shows goods joined with their suppliers in a grid and reruns the join with one condition when a
 * filter button is pressed. Rows flow from the query cursor through the data source to the grid,
 * and a calculated field adds price times quantity to each row. Both filters use the same cursor
 * and replace its SQL, so they never combine: a surname filter forgets an earlier price.
 */
#include "search/Utzappost.h"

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

TFmzappost* Fmzappost = nullptr;

// The order matters: the fields must exist before the grid's columns are made from them, and the
// data source before the grid that takes it. The query is opened last, once the calculation
// handler is in place.
TFmzappost::TFmzappost() : Form(u"Запрос Поставщик-товар"_s, QSize(965, 469)) {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"Select * From postavshik, tovar"_s, u"Where PID=TPID"_s, u"Order by PID"_s});
    declareFields();
    DataSource1 = new kit::DataSource(Query1, this);
    buildControls();
    Query1->open();
}

void TFmzappost::declareFields() {
    Query1PID = &Query1->addField(u"PID"_s, FieldType::Float).describe(u"№поставщика"_s, 15);
    Query1PName1 = &Query1->addField(u"PName1"_s, FieldType::String, 17).describe(u"Фамилия"_s, 17);
    Query1PName2 = &Query1->addField(u"PName2"_s, FieldType::String, 13).describe(u"Имя"_s, 15);
    Query1PName3 = &Query1->addField(u"PName3"_s, FieldType::String, 12).describe(u"Отчество"_s, 19);
    Query1PAdress = &Query1->addField(u"PAdress"_s, FieldType::String, 30).describe(u"Адрес"_s, 39);
    Query1PTel = &Query1->addField(u"PTel"_s, FieldType::Float).describe(u"Телефон"_s, 18);
    Query1PRekv = &Query1->addField(u"PRekv"_s, FieldType::Float).describe(u"Банк.рекв."_s, 19);
    Query1PEMail = &Query1->addField(u"PEMail"_s, FieldType::String, 17).describe(u"E-Mail"_s, 20);
    Query1TID = &Query1->addField(u"TID"_s, FieldType::Float).describe(u"№товара"_s, 6);
    Query1TName = &Query1->addField(u"TName"_s, FieldType::String, 20).describe(u"Наим-е товара"_s, 27);
    Query1TEdIzm = &Query1->addField(u"TEdIzm"_s, FieldType::String, 4).describe(u"Ед.изм."_s, 7);
    // The column name has a hyphen, which a C++ identifier cannot hold, so the member's name drops
    // it. Lookups by name need the hyphen.
    Query1TKolvo = &Query1->addField(u"TKol-vo"_s, FieldType::Float).describe(u"Кол-во"_s, 9);
    Query1TCena = &Query1->addField(u"TCena"_s, FieldType::Currency).describe(u"Цена"_s, 12);
    Query1TPID = &Query1->addField(u"TPID"_s, FieldType::Float).describe(u"№поставщика"_s, 9);
    // Calculated under the stored column's name; the stored TSum is not read here.
    Query1TSum = &Query1->addCalcField(u"TSum"_s, FieldType::Currency).describe(u"Сумма"_s, 17);
    Query1->setOnCalcFields([this] { Query1CalcFields(); });
}

void TFmzappost::buildControls() {
    setBackground(this, colors::gray);

    QList<kit::GridColumn> columns;
    // Columns follow the order in which the fields were declared. The last value is true only for
    // TPID, which repeats PID in every joined row.
    for (kit::Field* f : Query1->fields()) columns.append({f->fieldName(), {}, 0, f == Query1TPID});
    DBGrid1 = new kit::DBGrid(this, DataSource1, columns);
    DBGrid1->setGeometry(10, 8, 937, 233);
    DBGrid1->setAccessibleName(u"Поставщик-товар"_s);

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(16, 278, 145, 21);
    label(this, u"Введите цену товара и нажмите OK"_s, {16, 256, 260, 17})->setBuddy(Edit1);
    Button2 = button(this, u"OK"_s, {16, 310, 75, 25}, [this] { Button2Click(); });

    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(560, 278, 145, 21);
    label(this, u"Введите фамилию поставщика"_s, {560, 256, 260, 17})->setBuddy(Edit2);
    Button3 = button(this, u"ОК"_s, {560, 310, 75, 25}, [this] { Button3Click(); });

    Button1 = button(this, u"Закрыть"_s, {862, 404, 75, 25}, [this] { Button1Click(); });
}

void TFmzappost::Button1Click() { close(); }

// Each filter starts again from the whole join and leaves its rows unordered. A price that is no
// number leaves the cursor closed, its grid empty until a later filter succeeds.
void TFmzappost::Button2Click() {
    // The cursor is closed before its SQL is replaced, and the parameter is set before it is
    // opened again.
    Query1->close();
    Query1->setSql({u"Select * From postavshik, tovar"_s, u"Where PID=TPID and TCena=:price"_s});
    // The text is converted only now, after the close and the new SQL, which is why bad input
    // finds the cursor already closed. The condition is equality: 12 does not find a price of
    // 12.5.
    Query1->setParam(kit::formats::queryNumber(Edit1->text()));
    Query1->open();
}

void TFmzappost::Button3Click() {
    Query1->close();
    Query1->setSql({u"Select * From postavshik, tovar"_s, u"Where PID=TPID and PName1=:surname"_s});
    // The surname goes in as a parameter, so a quote mark in it stays data and cannot break the
    // SQL. It is compared as typed, without trimming, and the condition has no wildcard for part
    // of a name.
    Query1->setParam(Edit2->text());
    Query1->open();
}

// A price of 12.5 and a quantity of 4 give 50. Both source fields must stay declared, as the
// handler reads them through their members.
void TFmzappost::Query1CalcFields() { Query1TSum->setAsFloat(Query1TCena->asFloat() * Query1TKolvo->asFloat()); }
