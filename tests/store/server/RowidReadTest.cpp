// A record is read again and posted by its row id, and a query's result is read a block at a time
// from a row id on: on a server each of those finds its rows in a few pages, however large the
// table, as a data file's b-tree does; reading a table through costs a scan of a million invoices
// per post on a large office.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "data/Store.h"
#include "kit/store/Database.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 20000;
constexpr int kFewPages = 10;

struct ByRowid {
    const char* name;
    QString table;
    QString fill;  // a column given a value of its own in each row: %1
    QString select;
};

void PrintTo(const ByRowid& c, std::ostream* os) { *os << c.name; }

const ByRowid kCases[] = {
    {"Supplier", u"postavshik"_s, u"pid"_s, u"SELECT * FROM postavshik WHERE rowid = 10000"_s},
    {"Goods", u"tovar"_s, u"tid"_s, u"SELECT * FROM tovar WHERE rowid = 10000"_s},
    {"Stock", u"sklad"_s, u"sid"_s, u"SELECT * FROM sklad WHERE rowid = 10000"_s},
    {"Invoice", u"nakladnaya"_s, u"nid"_s, u"SELECT * FROM nakladnaya WHERE rowid = 10000"_s},
    {"Buyer", u"pokupatel"_s, u"pokid"_s, u"SELECT * FROM pokupatel WHERE rowid = 10000"_s},
    {"PostOfAnInvoice", u"nakladnaya"_s, u"nid"_s,
     u"SELECT 1 FROM nakladnaya WHERE rowid = 10000 AND nsum IS NOT DISTINCT FROM 2"_s},
    {"BlockOfAQueryResult", u"kit_result_test"_s, u"name"_s,
     u"SELECT * FROM kit_result_test WHERE rowid > 10000 ORDER BY rowid LIMIT 64"_s},
};

// The pages the statement read, as the server counts them.
int pagesRead(kit::Database& db, const QString& select) {
    const auto explain = db.prepare(u"EXPLAIN (ANALYZE, BUFFERS, FORMAT JSON) "_s + select);
    EXPECT_TRUE(explain->step());
    const QJsonObject plan =
        QJsonDocument::fromJson(explain->value(0).toString().toUtf8()).array().first()[u"Plan"_s].toObject();
    int pages = 0;
    for (const QString& kind : {u"Shared"_s, u"Local"_s})
        for (const QString& how : {u"Hit"_s, u"Read"_s}) pages += plan[kind + u' ' + how + u" Blocks"_s].toInt();
    return pages;
}

class RowidRead : public ::testing::TestWithParam<ByRowid> {};

TEST_P(RowidRead, ReadsAFewPagesOfALargeTable) {
    const ByRowid& c = GetParam();
    TempStore store(TempStore::Content::Empty, true);
    kit::Database& db = kit::Database::byName(data::kAlias);
    db.run(db.dialect().createResultTable(u"kit_result_test"_s, {{u"name"_s, kit::FieldType::String, 20}}));
    db.run(u"INSERT INTO %1 (%2) SELECT g FROM generate_series(1, %3) AS g"_s.arg(c.table, c.fill).arg(kRows));
    db.run(u"ANALYZE "_s + c.table);
    EXPECT_LE(pagesRead(db, c.select), kFewPages);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowidRead, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
