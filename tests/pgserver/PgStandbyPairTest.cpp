#include <gtest/gtest.h>

#include "PgStandbyPair.h"

using namespace Qt::StringLiterals;
using Rows = QList<QStringList>;

namespace {

// The pair as the switch-over tests stand on it: a commit the primary acknowledged is on the standby,
// the promoted standby takes commits without a standby of its own, and the old primary, rewound, follows
// it synchronously.
TEST(PgStandbyPair, TakesOverAndTheOldPrimaryFollows) {
    PgStandbyPair& pair = PgStandbyPair::instance();
    pair.reset();
    const QString db = pair.createDatabase();
    const int first = pair.primary();
    pair.exec(first, db, u"CREATE TABLE t (n int); INSERT INTO t VALUES (1)"_s);
    EXPECT_EQ(pair.exec(first, u"postgres"_s, u"SELECT sync_state FROM pg_stat_replication"_s), Rows{{u"sync"_s}});

    pair.killPrimary();
    pair.promote();
    EXPECT_EQ(pair.primary(), 1 - first);
    EXPECT_EQ(pair.psql(pair.primary(), db, u"SELECT n FROM t"_s), QStringList{u"1"_s});
    pair.exec(pair.primary(), db, u"INSERT INTO t VALUES (2)"_s);

    pair.rejoinOldPrimary();
    pair.exec(pair.primary(), db, u"INSERT INTO t VALUES (3)"_s);
    pair.waitForReplay();
    EXPECT_EQ(pair.psql(first, db, u"SELECT string_agg(n::text, ' ' ORDER BY n) FROM t"_s), QStringList{u"1 2 3"_s});
    EXPECT_EQ(pair.exec(first, db, u"SELECT pg_is_in_recovery()"_s), Rows{{u"t"_s}});
}

}  // namespace
