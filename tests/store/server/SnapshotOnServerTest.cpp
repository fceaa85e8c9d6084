// A report's moment on the office server holds no transaction open while the clerk looks at its
// preview, which would hold back every writer's cleaning up and be ended as an idle session: its
// rows are taken into a result of the reader's own when it starts, and stay that moment's.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/Store.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/Snapshot.h"
#include "kit/store/TableCursor.h"
#include "support/PgServer.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

// Sessions of the store's database, but the asker's, inside a transaction or holding a moment.
int sessionsInATransaction(const TempStore& store) {
    return PgServer::instance()
        .exec(PgServer::instance().asRole(store.location(), PgServer::kSuperuser),
              u"SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
              u"AND (xact_start IS NOT NULL OR backend_xmin IS NOT NULL)"_s)[0][0]
        .toInt();
}

TEST(SnapshotOnServer, HoldsNoTransactionAndKeepsItsMoment) {
    TempStore store(TempStore::Content::Demo, true);
    const struct {
        const char* name;
        std::function<std::unique_ptr<kit::DataSet>()> cursor;
    } cases[] = {
        {"a table in its index's order",
         [] {
             auto goods = std::make_unique<kit::TableCursor>(nullptr, u"Tovar.DB"_s, data::kAlias);
             goods->setIndexFieldNames(u"TPID"_s);
             return goods;
         }},
        {"a query, as the warehouse report reads it",
         [] {
             auto query = std::make_unique<kit::QueryCursor>(nullptr, data::kAlias);
             query->setSql({u"select * from tovar, sklad"_s, u"where TID=STID"_s});
             return query;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cursor = c.cursor();
        cursor->open();
        kit::Snapshot snapshot(*cursor);
        const int count = snapshot.count();
        ASSERT_GT(count, 2);
        const QList<QVariantList> rows = snapshot.rows(0, count);
        EXPECT_EQ(sessionsInATransaction(store), 0);

        // Another clerk takes a goods item and its stock away and adds one: the moment stays.
        store.exec(u"DELETE FROM Nakladnaya"_s);
        store.exec(u"DELETE FROM Sklad WHERE StID = (SELECT min(TID) FROM Tovar)"_s);
        store.exec(u"DELETE FROM Tovar WHERE TID = (SELECT min(TID) FROM Tovar)"_s);
        store.exec(u"INSERT INTO Tovar (TID, TName) VALUES ((SELECT max(TID) + 1 FROM Tovar), 'Ааа')"_s);
        EXPECT_EQ(snapshot.count(), count);
        EXPECT_EQ(snapshot.rows(0, count), rows);
        EXPECT_EQ(snapshot.rows(count - 2, 2), rows.mid(count - 2));
        EXPECT_EQ(sessionsInATransaction(store), 0);
    }
}

}  // namespace
