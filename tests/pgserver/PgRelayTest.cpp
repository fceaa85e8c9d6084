// The relay the fault tests stand on: a cut at a statement must leave the server exactly where the
// test says it is, or a test of the post whose answer was lost would prove nothing.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "PgRelay.h"
#include "support/PgServer.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Moment = PgRelay::Moment;

namespace {

// Holds one libpq connection for the length of a scope. PQfinish runs even after a failed connect,
// since libpq still hands back an object then, and that object carries the error text the checks
// print.
struct Connection {
    explicit Connection(const QString& uri) : c(PQconnectdb(uri.toUtf8().constData())) {}
    ~Connection() { PQfinish(c); }
    // True when the statement completed, with or without rows. A server error and a connection
    // lost midway both give false: PQresultStatus reads a null result as a fatal error, and
    // PQclear accepts null.
    bool run(const char* sql) {
        PGresult* r = PQexec(c, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return ok;
    }
    pg_conn* c;
};

// One case of the suite: the moment at which the relay cuts, and whether the inserted row must be
// there afterwards. The name ends up in the test's name, so it keeps to letters and digits as
// googletest requires.
struct Cut {
    const char* name;
    Moment moment;
    bool committed;
};

class RelayCut : public ::testing::TestWithParam<Cut> {};

TEST_P(RelayCut, LeavesTheServerWhereItsMomentSays) {
    PgServer& server = PgServer::instance();
    const QString uri = server.createDatabase();
    server.exec(uri, u"CREATE TABLE t (n int)"_s);
    PgRelay relay(server.cluster().socketPath());
    // Only the clerk goes through the relay. The checks below use the direct uri, so the cut
    // cannot disturb them.
    Connection clerk(relay.uri(PgServer::databaseOf(uri), PgServer::kSuperuser));
    ASSERT_EQ(PQstatus(clerk.c), CONNECTION_OK) << PQerrorMessage(clerk.c);
    ASSERT_TRUE(clerk.run("BEGIN"));
    ASSERT_TRUE(clerk.run("INSERT INTO t VALUES (1)"));

    // Armed after BEGIN and INSERT have succeeded, so that the COMMIT is the statement that meets
    // the cut.
    relay.cutAt("commit", GetParam().moment);
    EXPECT_FALSE(clerk.run("COMMIT")) << "the answer reached the client";
    EXPECT_TRUE(relay.hasCut());
    // The server's session ends as soon as it finds its client gone; a commit it got is kept.
    const QString rows = u"SELECT count(*) FROM t"_s;
    // Polls until no session but the asking one is left in the database, for 100 rounds of 50 ms,
    // about 5 seconds. Counting rows earlier could miss a commit still under way.
    for (int i = 0; i < 100 && server.exec(uri,
                                           u"SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                           u"current_database() AND pid <> pg_backend_pid()"_s)[0][0] != u"0"_s;
         ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server.exec(uri, rows)[0][0], GetParam().committed ? u"1"_s : u"0"_s);

    // The next connection goes through.
    Connection again(relay.uri(PgServer::databaseOf(uri), PgServer::kSuperuser));
    EXPECT_TRUE(again.run("SELECT 1")) << PQerrorMessage(again.c);
}

// The client sees a failed COMMIT in all three cases. Only the first leaves 0 rows, as the server
// never got the commit and rolls the open transaction back; the other two leave 1.
const Cut kCuts[] = {{"BeforeTheServerGetsIt", Moment::BeforeSending, false},
                     {"OnceTheServerHasIt", Moment::AfterSending, true},
                     {"OnceTheServerAnswered", Moment::AfterAnswer, true}};
INSTANTIATE_TEST_SUITE_P(Moments, RelayCut, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Relay, HoldsAnswersWhilePausedAndLosesEverythingInABlackhole) {
    PgServer& server = PgServer::instance();
    const QString uri = server.createDatabase();
    PgRelay relay(server.cluster().socketPath());
    const QString through = relay.uri(PgServer::databaseOf(uri), PgServer::kSuperuser);
    Connection clerk(through);
    ASSERT_EQ(PQstatus(clerk.c), CONNECTION_OK) << PQerrorMessage(clerk.c);

    relay.pause(PgRelay::Way::ToClient);
    ASSERT_TRUE(PQsendQuery(clerk.c, "SELECT 1"));
    std::this_thread::sleep_for(300ms);
    // PQconsumeInput takes in whatever has arrived without blocking, so a connection still busy
    // after 300 ms means the answer is being held.
    ASSERT_TRUE(PQconsumeInput(clerk.c));
    EXPECT_TRUE(PQisBusy(clerk.c)) << "the answer went by the pause";
    relay.resume();
    // libpq accepts the next command only after PQgetResult has returned null, hence the loop
    // after the first result.
    PGresult* r = PQgetResult(clerk.c);
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
    PQclear(r);
    while ((r = PQgetResult(clerk.c))) PQclear(r);

    relay.blackhole(PgRelay::Way::Both);
    QElapsedTimer waited;
    waited.start();
    // The timeout makes libpq give up after a second or more. The 900 ms bound leaves a little
    // slack and tells silence from a quick refusal.
    Connection silent(through + u"&connect_timeout=1"_s);
    EXPECT_NE(PQstatus(silent.c), CONNECTION_OK);
    EXPECT_GE(waited.elapsed(), 900) << "the server answered through the blackhole";
    // The clerk's connection and the silent one: an attempt lost in the blackhole is counted too.
    EXPECT_EQ(relay.connections(), 2);
}

}  // namespace

// The network figures stand on these: a delayed way holds each answer at least its round trip, and a
// pipeline of statements is one flight, each statement waited for on its own is one each.
TEST(Relay, DelaysBothWaysAndCountsTheFlightsClientsWaitedFor) {
    PgServer& server = PgServer::instance();
    const QString uri = server.createDatabase();
    PgRelay relay(server.cluster().socketPath());
    Connection clerk(relay.uri(PgServer::databaseOf(uri), PgServer::kSuperuser));
    ASSERT_EQ(PQstatus(clerk.c), CONNECTION_OK) << PQerrorMessage(clerk.c);

    // Set after the connection is up, so the handshake is neither delayed nor counted. With 40 ms
    // each way, an answer takes at least 80 ms.
    relay.setDelay(40ms);
    relay.resetCounts();
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(clerk.run("SELECT 1"));
    EXPECT_GE(waited.elapsed(), 80) << "the answer came back faster than its round trip";
    ASSERT_TRUE(clerk.run("SELECT 2"));
    EXPECT_EQ(relay.counts().flights, 2);

    relay.resetCounts();
    ASSERT_TRUE(PQenterPipelineMode(clerk.c));
    for (const char* sql : {"SELECT 1", "SELECT 2", "SELECT 3"})
        ASSERT_TRUE(PQsendQueryParams(clerk.c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0));
    ASSERT_TRUE(PQpipelineSync(clerk.c));
    int results = 0;
    // Three statements and the sync give four results. The null that PQgetResult returns after
    // each statement's result is skipped, not counted. The sync result must be read as well, or
    // leaving pipeline mode would fail.
    while (results < 4) {
        PGresult* r = PQgetResult(clerk.c);
        if (!r) continue;
        ++results;
        PQclear(r);
    }
    ASSERT_TRUE(PQexitPipelineMode(clerk.c));
    const PgRelay::Counts counts = relay.counts();
    EXPECT_EQ(counts.flights, 1);
    EXPECT_GT(counts.toServer, 0);
    EXPECT_GT(counts.toClient, counts.toServer) << "three answers are more than their questions";
}
