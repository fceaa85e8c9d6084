// Fields are named and typed as the store's tables have them on either engine, whatever letter case
// an engine or a statement gives them and however an engine describes a result: the windows' grid
// titles, the messages naming a field and a report's money formats stand on it.

#include <gtest/gtest.h>

#include "data/Store.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/Snapshot.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using kit::FieldType;

namespace {

struct Column {
    QString name;
    FieldType type;
};

QList<Column> fieldsOf(const kit::DataSet& cursor) {
    QList<Column> columns;
    for (const kit::Field* f : cursor.fields()) columns.append({f->fieldName(), f->type()});
    return columns;
}

QList<Column> columnsOf(const kit::Snapshot& snapshot) {
    QList<Column> columns;
    for (const kit::ColumnInfo& c : snapshot.columns()) columns.append({c.name, c.type});
    return columns;
}

bool operator==(const Column& a, const Column& b) { return a.name == b.name && a.type == b.type; }
void PrintTo(const Column& c, std::ostream* os) { *os << c.name.toStdString() << ":" << int(c.type); }

const QList<Column> kInvoices{{u"NID"_s, FieldType::Float},     {u"NDate"_s, FieldType::Date},
                              {u"NpokID"_s, FieldType::Float},  {u"NtID"_s, FieldType::Float},
                              {u"Nkol-vo"_s, FieldType::Float}, {u"NCena"_s, FieldType::Currency},
                              {u"NSum"_s, FieldType::Currency}};

TEST(StoreNames, ACursorThatDeclaresNoFieldsHasTheTablesOwn) {
    TempStore store;
    kit::TableCursor invoices(nullptr, u"Nakladnaya.DB"_s, data::kAlias);
    invoices.open();
    EXPECT_EQ(fieldsOf(invoices), kInvoices);
}

TEST(StoreNames, AQueryNamesAndTypesTheTablesColumnsAsTheirTablesDo) {
    TempStore store;
    const struct {
        const char* name;
        QString sql;
        QList<Column> columns;
    } cases[] = {
        {"every column", u"select * from nakladnaya"_s, kInvoices},
        {"columns in another case",
         u"select nid, ncena, \"NSUM\" from Nakladnaya"_s,
         {{u"NID"_s, FieldType::Float}, {u"NCena"_s, FieldType::Currency}, {u"NSum"_s, FieldType::Currency}}},
        {"a join, as the warehouse report reads it",
         u"select SID, SCena, SSum, TCena from tovar, sklad where TID=STID"_s,
         {{u"SID"_s, FieldType::Float},
          {u"SCena"_s, FieldType::Currency},
          {u"SSum"_s, FieldType::Currency},
          {u"TCena"_s, FieldType::Currency}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::QueryCursor query(nullptr, data::kAlias);
        query.setSql({c.sql});
        query.open();
        EXPECT_EQ(fieldsOf(query), c.columns);
        // A report's rows are read apart from the cursor, with the same columns.
        kit::Snapshot snapshot(query);
        EXPECT_EQ(columnsOf(snapshot), c.columns);
    }
}

}  // namespace
