// The change ledger on the server is a record of commits that no two clerks contend for: whatever
// the number of commits and sessions, it stays small, and a cursor still learns in one lookup
// exactly how many rows its table has and whether it changed.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/Store.h"
#include "kit/store/Database.h"
#include "kit/store/TableCursor.h"
#include "support/PgServer.h"
#include "support/TempStore.h"
#include "support/News.h"

using namespace Qt::StringLiterals;

namespace {

TEST(ServerLedger, StaysSmallAndExactThroughManyCommitsOfManySessions) {
    TempStore store(TempStore::Content::Empty, true);
    kit::TableCursor suppliers(nullptr, u"postavshik.DB"_s, data::kAlias);
    suppliers.open();
    const quint64 before = kit::Database::byName(data::kAlias).version(u"postavshik"_s);

    // Three sessions, each committing its rows one transaction at a time, and taking some back.
    constexpr int kSessions = 3, kEach = 300;
    std::vector<std::unique_ptr<PgSession>> sessions;
    for (int s = 0; s < kSessions; ++s) {
        sessions.push_back(std::make_unique<PgSession>(store.location()));
        sessions.back()->exec(
            u"DO $$ BEGIN FOR i IN 1..%1 LOOP INSERT INTO postavshik (pid) VALUES (%2 + i); "
            u"COMMIT; END LOOP; END $$"_s.arg(kEach)
                .arg(s * 1000));
        sessions.back()->exec(
            u"DELETE FROM postavshik WHERE pid BETWEEN %1 AND %2"_s.arg(s * 1000 + 1).arg(s * 1000 + 10));
    }
    const int stored = store.count(u"postavshik"_s);
    ASSERT_EQ(stored, kSessions * (kEach - 10));

    // Each session's last commit stays, for the clerk whose answer to it was lost; the rest is folded
    // now and then.
    EXPECT_LE(store.scalar(u"SELECT count(*) FROM kit_commits"_s).toInt(), 128 + kSessions);
    catchUpWithOthers(suppliers);
    EXPECT_EQ(suppliers.recordCount(), stored);
    EXPECT_EQ(kit::Database::byName(data::kAlias).version(u"postavshik"_s), before + kSessions * (kEach + 1));
}

}  // namespace
