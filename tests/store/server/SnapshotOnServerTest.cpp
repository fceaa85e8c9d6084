// A report's moment on the office server holds no transaction open while the clerk looks at its
// preview, which would hold back every writer's cleaning up and be ended as an idle session: its
// rows are taken by the server for the reader's session when it starts, and stay that moment's.
// Across a network its reads cost what a network costs: the first page comes with the taking, and
// the rest a block of thousands of rows a round trip.

#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <memory>

#include "PgRelay.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/DatabaseError.h"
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

QStringList namesOf(const kit::Snapshot& snapshot, const QList<QVariantList>& rows) {
    QStringList out;
    for (const QVariantList& row : rows) out.append(row[snapshot.columnIndex(u"TName"_s)].toString());
    return out;
}

// Reads pages of 40 rows one after the other in a direction, checking each; the round trips the
// pages took.
int readPages(kit::Snapshot& snapshot, PgRelay& relay, const QStringList& names, bool backwards) {
    relay.resetCounts();
    const int pages = (int(names.size()) + 39) / 40;
    for (int k = 0; k < pages; ++k) {
        const int first = 40 * (backwards ? pages - 1 - k : k);
        const int n = std::min(40, int(names.size()) - first);
        EXPECT_EQ(namesOf(snapshot, snapshot.rows(first, n)), names.mid(first, n)) << "rows from " << first;
    }
    return relay.counts().flights;
}

TEST(SnapshotOnServer, TakesItsMomentWithTheFirstPageAndReadsTheRestInBlocks) {
    TempStore store(TempStore::Content::Empty, true);
    // Keys out of the order the rows were made in.
    constexpr int kRows = 9000, kSpread = 7919, kKeys = 9001;
    store.exec(
        u"INSERT INTO Tovar (TID, TName) SELECT (g * %1) % %2, 'g' || g FROM generate_series(1, %3) g"_s.arg(kSpread)
            .arg(kKeys)
            .arg(kRows));
    QStringList names(kRows);
    for (int g = 1; g <= kRows; ++g) names[(g * kSpread) % kKeys - 1] = u"g%1"_s.arg(g);
    ASSERT_EQ(names.count(QString()), 0);

    PgRelay relay(PgServer::instance().cluster().socketPath());
    kit::aliases::define(data::kAlias, relay.uri(PgServer::databaseOf(store.location()), PgServer::kClerk));
    kit::TableCursor goods(nullptr, u"Tovar.DB"_s, data::kAlias);
    // As a report's query reads: opened when its window was made, with its parameter.
    kit::QueryCursor query(nullptr, data::kAlias);
    query.setSql({u"select TID, TName from tovar where TID > ? order by TID"_s});
    query.setParam(0);
    for (kit::DataSet* cursor : std::initializer_list<kit::DataSet*>{&goods, &query}) {
        SCOPED_TRACE(cursor == &goods ? "a table" : "a query");
        cursor->open();

        // Its own session, the moment and the first page, as a report's first page needs them.
        relay.resetCounts();
        kit::Snapshot snapshot(*cursor, {}, 40);
        ASSERT_EQ(snapshot.count(), kRows);
        EXPECT_EQ(namesOf(snapshot, snapshot.rows(0, 40)), names.mid(0, 40));
        EXPECT_LE(relay.counts().flights, 3);

        // Printed through, forwards and back: a round trip a block.
        EXPECT_LE(readPages(snapshot, relay, names, false), 3);
        EXPECT_LE(readPages(snapshot, relay, names, true), 4);
        // A jump, and reads across the ends of blocks, back and forth.
        for (const auto& [from, n] : {std::pair{6000, 40}, {100, 4100}, {8990, 10}, {4090, 20}, {0, kRows}})
            EXPECT_EQ(namesOf(snapshot, snapshot.rows(from, n)), names.mid(from, n)) << "rows from " << from;
    }
}

// The first page is not held back until the commit has taken every row: the commit here waits
// for a lock another session holds (only the rows it takes ask for it), and the first page is
// read meanwhile; once the lock goes, the rest is read.
TEST(SnapshotOnServer, TheFirstPageComesWhileTheCommitStillTakesTheRows) {
    TempStore store(TempStore::Content::Empty, true);
    store.exec(u"INSERT INTO Tovar (TID, TName) SELECT g, 'g' || g FROM generate_series(1, 100) g"_s);
    const QString owner = PgServer::instance().asRole(store.location(), PgServer::kSuperuser);
    // Counts its calls in the transaction: the count and the first page make 110, and the commit's
    // taking of the rows, which runs the statement again, those after.
    PgServer::instance().exec(
        owner,
        uR"(CREATE FUNCTION gate(i double precision) RETURNS double precision LANGUAGE plpgsql VOLATILE AS $$
        DECLARE n integer := coalesce(nullif(current_setting('gate.calls', true), ''), '0')::integer + 1;
        BEGIN
            PERFORM set_config('gate.calls', n::text, true);
            IF n > 110 THEN PERFORM pg_advisory_xact_lock_shared(4242); END IF;
            RETURN i;
        END $$;
        GRANT EXECUTE ON FUNCTION gate(double precision) TO PUBLIC)"_s);
    PgSession holder(owner);
    holder.exec(u"SELECT pg_advisory_lock(4242)"_s);
    kit::QueryCursor query(nullptr, data::kAlias);
    query.setSql({u"select gate(TID) as G, TName from tovar order by TID"_s});
    query.open();

    kit::Snapshot snapshot(query, {}, 10);
    EXPECT_EQ(snapshot.count(), 100);
    EXPECT_EQ(snapshot.rows(9, 1)[0][snapshot.columnIndex(u"TName"_s)], u"g10"_s);
    // The reader's commit waits for the lock, while the test goes on (the lock wait's own bound is
    // five seconds).
    bool waiting = false;
    for (int i = 0; i < 400 && !waiting; ++i) {
        waiting = PgServer::instance().exec(
                      owner,
                      u"SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                      u"AND query = 'COMMIT' AND state = 'active' AND wait_event_type = 'Lock'"_s)[0][0] == u"1"_s;
        if (!waiting) QThread::msleep(5);
    }
    EXPECT_TRUE(waiting);
    holder.exec(u"SELECT pg_advisory_unlock(4242)"_s);
    EXPECT_EQ(snapshot.rows(99, 1)[0][snapshot.columnIndex(u"TName"_s)], u"g100"_s);
}

// The commit that takes the rows goes on while the clerk looks at the first page: a statement that
// fails only there fails every later read with its own refusal.
TEST(SnapshotOnServer, AStatementThatFailsWhileItsRowsAreTakenFailsTheNextRead) {
    TempStore store(TempStore::Content::Empty, true);
    store.exec(u"INSERT INTO Tovar (TID, TName) SELECT g, 'g' || g FROM generate_series(1, 100) g"_s);
    kit::QueryCursor query(nullptr, data::kAlias);
    query.setSql({u"select TID, 1 / (TID - 90) as share from tovar order by TID"_s});
    query.open();
    kit::Snapshot snapshot(query, {}, 10);
    EXPECT_EQ(snapshot.count(), 100);
    EXPECT_EQ(snapshot.rows(0, 10).size(), 10);
    QStringList refusals;
    for (int i = 0; i < 2; ++i) {
        try {
            snapshot.rows(10, 10);
        } catch (const kit::DatabaseError& e) {
            refusals.append(e.text());
        }
    }
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_EQ(refusals[1], refusals[0]);
    EXPECT_TRUE(refusals[0].contains(u"деление на ноль"_s)) << refusals[0].toStdString();
}

}  // namespace
