// Some columns of a cursor's rows read by its read plan in one statement, as a chart reads its
// points: every row in the cursor's order, the columns named as the cursor names them in any letter
// case (also the second of two of one name), the statement's parameter bound; a column the plan
// does not have is refused.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/PlanColumns.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

TEST(PlanColumns, AreTheCursorsRowsInItsOrder) {
    TempStore store;
    const struct {
        const char* name;
        std::function<std::unique_ptr<kit::DataSet>()> cursor;
        QStringList columns;
        QString expected;  // the same columns, as the test reads them
        QVariantList binds;
    } cases[] = {
        {"a table in an index's order",
         [] {
             auto goods = std::make_unique<kit::TableCursor>(nullptr, u"Tovar.DB"_s, data::kAlias);
             goods->setIndexFieldNames(u"TPID"_s);
             return goods;
         },
         {u"TCENA"_s, u"tname"_s},
         u"SELECT TCena, TName FROM Tovar ORDER BY TPID, rowid"_s,
         {}},
        {"a query with one name twice and a parameter",
         [] {
             auto query = std::make_unique<kit::QueryCursor>(nullptr, data::kAlias);
             query->setSql({u"select TName, SSum, TEdIzm as TName from tovar, sklad"_s,
                            u"where TID=StID and SSum > ? order by SSum, SID, StID;"_s});
             query->setParam(100);
             return query;
         },
         {u"tname_1"_s, u"SSum"_s},
         u"select TEdIzm, SSum from tovar, sklad where TID=StID and SSum > ? order by SSum, SID, StID"_s,
         {100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QVariantList> expected = store.rows(c.expected, 2, c.binds);
        ASSERT_GT(expected.size(), 3);
        const auto cursor = c.cursor();
        // Whether the cursor checked its statement already or not.
        for (bool open : {false, true}) {
            if (open) cursor->open();
            EXPECT_EQ(kit::readColumns(cursor->readPlan(), c.columns), expected) << "open: " << open;
        }
    }
}

TEST(PlanColumns, AColumnThePlanDoesNotHaveIsRefused) {
    TempStore store;
    kit::QueryCursor query(nullptr, data::kAlias);
    query.setSql({u"select TName from tovar"_s});
    query.open();
    try {
        kit::readColumns(query.readPlan(), {u"TName"_s, u"TCena"_s});
        FAIL() << "read";
    } catch (const kit::DatabaseError& e) {
        EXPECT_EQ(e.text(), u"Запрос: поле TCena не найдено"_s);
    }
}

}  // namespace
