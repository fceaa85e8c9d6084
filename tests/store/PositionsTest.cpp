// Positions at the edges of the arithmetic: a cursor holds a block of rows around its record and
// keeps positions by arithmetic, by counting from the nearer end, or by estimate; whatever it did,
// the position it shows is exact, and the rows around the record are the ones the engine has there.

#include <gtest/gtest.h>

#include "data/Store.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"
#include "support/News.h"

using namespace Qt::StringLiterals;

namespace {

// Suppliers 10, 20, … 10000: a thousand rows, more than the cursor holds at once.
class Positions {
public:
    Positions() {
        store.exec(u"BEGIN"_s);
        for (int pid = 10; pid <= 10000; pid += 10) store.exec(u"INSERT INTO postavshik (PID) VALUES (?)"_s, {pid});
        store.exec(u"COMMIT"_s);
        post.setIndexFieldNames(u"PID"_s);
        post.open();
    }

    void add(double pid) {
        post.append();
        post.fieldByName(u"PID"_s).setValue(pid);
        post.post();
    }

    void renumber(double pid) {
        post.edit();
        post.fieldByName(u"PID"_s).setValue(pid);
        post.post();
    }

    double shownPid(int row) { return post.displayValue(row, post.fieldByName(u"PID"_s)).toDouble(); }

    TempStore store{TempStore::Content::Empty};
    kit::TableCursor post{nullptr, u"postavshik.DB"_s, data::kAlias};
};

struct PositionCase {
    const char* name;
    std::function<void(Positions&)> act;
    double pid;    // the current record afterwards
    int position;  // its place in the order, as the engine counts it
    int count;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class PositionArithmetic : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionArithmetic, IsExactWhereItShowsAndTheRowsAroundAreTheEngines) {
    const PositionCase& c = GetParam();
    Positions p;
    c.act(p);
    p.post.resyncIfStale();
    EXPECT_EQ(p.post.fieldByName(u"PID"_s).asFloat(), c.pid);
    EXPECT_EQ(p.post.recordCount(), c.count);
    const int shown = p.post.recNo();
    EXPECT_EQ(shown, c.position);
    EXPECT_EQ(p.store.count(u"postavshik"_s, u"PID < ?"_s, {c.pid}), c.position) << "the engine's own count";
    // The rows the grid would show around the record are the engine's rows before and after it.
    const QVariant before = p.store.scalar(u"SELECT max(PID) FROM postavshik WHERE PID < ?"_s, {c.pid});
    const QVariant after = p.store.scalar(u"SELECT min(PID) FROM postavshik WHERE PID > ?"_s, {c.pid});
    if (!before.isNull()) {
        EXPECT_EQ(p.shownPid(shown - 1), before.toDouble());
    }
    if (!after.isNull()) {
        EXPECT_EQ(p.shownPid(shown + 1), after.toDouble());
    }
}

const PositionCase kPositionCases[] = {
    {"InsertBeforeTheHeldBlock",
     [](Positions& p) {
         p.post.moveTo(600);
         p.add(55);
     },
     55, 5, 1001},
    {"InsertInsideTheHeldBlock",
     [](Positions& p) {
         p.post.moveTo(600);
         p.add(6005);
     },
     6005, 600, 1001},
    {"InsertAfterTheHeldBlock",
     [](Positions& p) {
         p.post.moveTo(300);
         p.add(9995);
     },
     9995, 999, 1001},
    {"InsertFarFromBothEnds",
     [](Positions& p) {
         p.post.first();
         p.add(5005);
     },
     5005, 500, 1001},
    {"MovingEditForward",
     [](Positions& p) {
         p.post.moveTo(100);
         p.renumber(8005);
     },
     8005, 799, 1000},
    {"MovingEditBack",
     [](Positions& p) {
         p.post.moveTo(800);
         p.renumber(1005);
     },
     1005, 100, 1000},
    {"MovingEditWithinTheBlock",
     [](Positions& p) {
         p.post.moveTo(500);
         p.renumber(5205);
     },
     5205, 519, 1000},
    {"DeleteOfTheFirstRow",
     [](Positions& p) {
         p.post.first();
         p.post.remove();
     },
     20, 0, 999},
    {"DeleteOfTheLastRow",
     [](Positions& p) {
         p.post.last();
         p.post.remove();
     },
     9990, 998, 999},
    {"ForeignInsertWhileOnTheLastRow",
     [](Positions& p) {
         p.post.last();
         p.store.exec(u"INSERT INTO postavshik (PID) VALUES (5)"_s);
         catchUpWithOthers(p.post);
     },
     10000, 1000, 1001},
    {"ForeignDeleteWhileOnTheLastRow",
     [](Positions& p) {
         p.post.last();
         p.store.exec(u"DELETE FROM postavshik WHERE PID = 10"_s);
         catchUpWithOthers(p.post);
     },
     10000, 998, 999},
    {"ForeignInsertBeforeTheHeldBlock",
     [](Positions& p) {
         p.post.moveTo(600);
         p.store.exec(u"INSERT INTO postavshik (PID) VALUES (15), (25)"_s);
         catchUpWithOthers(p.post);
     },
     6010, 602, 1002},
    {"ScrollJumpThenSteps",
     [](Positions& p) {
         p.post.scrollTo(700);
         p.post.next();
         p.post.next();
     },
     7030, 702, 1000},
    {"ScrollJumpThenStepsBackPastTheStart",
     [](Positions& p) {
         p.post.scrollTo(150);
         for (int i = 0; i < 160; ++i) p.post.prior();
     },
     10, 0, 1000},
};

INSTANTIATE_TEST_SUITE_P(Cases, PositionArithmetic, ::testing::ValuesIn(kPositionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A jump is placed by estimate; on a skewed order the estimate is off, and the exact place is what
// shows, with the rows around it.
TEST(PositionEstimate, IsCorrectedBeforeItShows) {
    Positions p;
    p.store.exec(u"UPDATE postavshik SET PID = PID * 1000 WHERE PID > 9000"_s);  // a long tail of large numbers
    catchUpWithOthers(p.post);
    p.post.scrollTo(500);
    const double pid = p.post.fieldByName(u"PID"_s).asFloat();
    const int exact = p.store.count(u"postavshik"_s, u"PID < ?"_s, {pid});
    EXPECT_EQ(p.post.recNo(), exact);
    EXPECT_EQ(p.shownPid(exact), pid);
    p.post.last();
    EXPECT_EQ(p.post.recNo(), 999);
}

}  // namespace
