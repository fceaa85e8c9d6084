// A chart's points across a network: however many rows, one statement whose whole answer comes
// back at once, not a block of rows a round trip.

#include <gtest/gtest.h>

#include "PgRelay.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/PlanColumns.h"
#include "kit/store/QueryCursor.h"
#include "support/PgServer.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

TEST(PlanColumnsOnServer, ComeInOneStatementHoweverManyRows) {
    TempStore store(TempStore::Content::Empty, true);
    store.exec(u"INSERT INTO Tovar (TID, TName, TCena) SELECT g, 'g' || g, g FROM generate_series(1, 9000) g"_s);
    PgRelay relay(PgServer::instance().cluster().socketPath());
    kit::aliases::define(data::kAlias, relay.uri(PgServer::databaseOf(store.location()), PgServer::kClerk));
    kit::QueryCursor query(nullptr, data::kAlias);
    query.setSql({u"select * from tovar order by TID"_s});
    query.open();

    relay.resetCounts();
    const QList<QVariantList> points = kit::readColumns(query.readPlan(), {u"TName"_s, u"TCena"_s});
    // Its parse may go ahead of it, and its commit, which nothing waits for, after it.
    EXPECT_LE(relay.counts().flights, 3);
    ASSERT_EQ(points.size(), 9000);
    EXPECT_EQ(points[8999], (QVariantList{u"g9000"_s, 9000.0}));
}

}  // namespace
