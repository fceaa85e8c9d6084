/*
 * Builds an office of five Paradox tables in memory and writes it out as files for an import to
 * read. smallOffice joins the layouts with literal rows, a test may then fetch a table by name and
 * add or remove fields, and write passes the tables to writeTable with the office's two code
 * pages. Rows hold values by position, so fields and rows have to change together. Edits must come
 * before write, which puts down the state it finds.
 */
#include "ParadoxOffice.h"

#include <QDir>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace paradox {

// Names are compared exactly, case included. An unknown one throws, so removeField has no -1 to
// handle.
qsizetype OfficeTable::column(const QString& name) const {
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return i;
    throw std::invalid_argument("no field " + name.toStdString() + " in " + file.toStdString());
}

// The new field goes last in the layout and in every row, which keeps the leading key fields where
// they were.
void OfficeTable::addField(const Field& field, const Value& value) {
    fields.append(field);
    for (Row& r : rows) r.append(value);
}

// An unknown name throws before anything is cut. keyFields stays as it was: without SID, Sklad's
// key of 2 would cover StID and SS.
void OfficeTable::removeField(const QString& name) {
    const qsizetype i = column(name);
    fields.removeAt(i);
    for (Row& r : rows) r.removeAt(i);
}

// The added dot makes the whole stem count: "tovar" finds Tovar.DB, while "Tov" throws. The
// reference points into tables, so edits through it change this office.
OfficeTable& Office::table(const QString& name) {
    for (OfficeTable& t : tables)
        if (t.file.startsWith(name + u'.', Qt::CaseInsensitive)) return t;
    throw std::invalid_argument("no table " + name.toStdString());
}

void Office::write(const QString& directory) const {
    for (const OfficeTable& t : tables)
        writeTable(QDir(directory).filePath(t.file), t.fields, t.rows, codePage, t.keyFields, headerCodePage);
}

QList<Field> suppliersLayout() {
    return {{u"PID"_s, Number},        {u"PName1"_s, Alpha, 17}, {u"PName2"_s, Alpha, 13}, {u"PName3"_s, Alpha, 12},
            {u"PAdress"_s, Alpha, 30}, {u"PTel"_s, Number},      {u"PRekv"_s, Number},     {u"PEMail"_s, Alpha, 17}};
}

QList<Field> goodsLayout() {
    return {{u"TID"_s, Number},     {u"TName"_s, Alpha, 35}, {u"TEdIzm"_s, Alpha, 4}, {u"TKol-vo"_s, Number},
            {u"TCena"_s, Currency}, {u"TPID"_s, Number},     {u"TSum"_s, Currency}};
}

// Old offices numbered warehouses with short integers and buyers with long ones.
QList<Field> stockLayout() {
    return {{u"SID"_s, Short},      {u"StID"_s, Number},    {u"SS"_s, Number},
            {u"SKol-vo"_s, Number}, {u"SCena"_s, Currency}, {u"SSum"_s, Currency}};
}

// NCena is BCD with two digits after the point, so its rows give Decimal text such as "24.50", not
// a double.
QList<Field> invoicesLayout() {
    return {{u"NID"_s, Number},     {u"NDate"_s, Date},       {u"NpokID"_s, Number}, {u"NtID"_s, Number},
            {u"Nkol-vo"_s, Number}, {u"NCena"_s, Bcd, 17, 2}, {u"NSum"_s, Currency}};
}

QList<Field> buyersLayout() {
    return {{u"PokID"_s, Long},         {u"PokName1"_s, Alpha, 16},  {u"PokName2"_s, Alpha, 10},
            {u"PokName3"_s, Alpha, 20}, {u"PokAdress"_s, Alpha, 30}, {u"PokRekv"_s, Number},
            {u"PokPay"_s, Alpha, 6},    {u"PokTel"_s, Number},       {u"PokEMail"_s, Alpha, 17}};
}

// Rows stand in ascending key order, the blank key first, because the writer stores them as they
// come. Sklad repeats SID 1, hence its trailing 2: SID and StID together form the key.
Office smallOffice() {
    const Null null;
    Office o;
    o.tables = {
        {u"postavshik.DB"_s,
         suppliersLayout(),
         {
             {1.0, u"Ёлкина-Тихомирова"_s, u"Алёна"_s, u"Сергеевна"_s, u"Тверь, ул. Садовая, 5, кв. №12"_s,
              4957231845.0, 40702810110000000.0, u"elkina@kanc.ru"_s},
             {2.0, u"Белов"_s, u"Иван"_s, u"Петрович"_s, u"пр-т Мира, д. 1"_s, null, -7.0, u"belov@a.ru"_s},
             {3.0, u"Щукин"_s, null, null, null, 0.0, 1e15, null},
         }},
        {u"Tovar.DB"_s,
         goodsLayout(),
         {
             {1.0, u"Бумага «Снегурочка» А4"_s, u"пачк"_s, 120.0, 24.4999999, 1.0, 2940.0},
             {2.0, u"Клей ПВА"_s, u"шт"_s, 0.5, null, 2.0, null},
             {3.0, u"Ёршик для посуды"_s, u"шт"_s, -3.0, 19.9, 9.0, -59.7},
         }},
        {u"Sklad.DB"_s,
         stockLayout(),
         {
             {1.0, 1.0, 250.5, 100.0, 26.0, 2600.0},
             {1.0, 2.0, 250.5, -5.0, 31.75, -158.75},
             {2.0, 1.0, 80.0, null, null, null},
         },
         2},
        {u"Nakladnaya.DB"_s,
         invoicesLayout(),
         {
             {1.0, QDate(2025, 1, 15), 1.0, 1.0, 200.0, Decimal{"24.50"}, 4900.0},
             {2.0, null, 2.0, 2.0, 40.0, null, null},
             {3.0, QDate(2024, 2, 29), null, 3.0, 1.0, Decimal{"-19.90"}, 123456789012.34},
         }},
        {u"pokupatel.DB"_s,
         buyersLayout(),
         {
             {null, u"Без номера"_s, null, null, null, null, null, null, null},
             {1.0, u"Смирнов"_s, u"Пётр"_s, u"Ильич"_s, u"г. Тверь, ул. Советская, д. 3"_s, 40702810999.0, u"нал"_s,
              4822123456.0, u"smirnov@ya.ru"_s},
             {2.0, u"Фёдорова"_s, u"Анна"_s, u"Юрьевна"_s, u"Москва"_s, -1.0, u"безнал"_s, null, null},
         }},
    };
    return o;
}

}  // namespace paradox
