// How a table cursor moves between browse, editing and inserting, and what each operation
// leaves on disk.

#include <gtest/gtest.h>

#include <functional>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"
#include "support/News.h"

using namespace Qt::StringLiterals;
using kit::DataSetState;

namespace {

// Runs one action after another on a cursor freshly opened over three suppliers, then compares the
// cursor's state, its record number and the stored rows with what the case expects. A case is a
// row of data: an action, the expected outcome and a last check that sees both the store and the
// cursor. The store is asked by SQL, apart from the cursor, so a change still pending in the
// cursor can be told from one that was written. Two tests after the table cover a record deleted
// under an edit and a table with no rows.
struct StateCase {
    const char* name;
    std::function<void(kit::TableCursor&)> act;
    bool fails;  // the last operation raises a database error
    DataSetState state;
    // Counted from 0, so the third supplier is 2; -1 when no record is left.
    int recNo;
    // Called last, with the cursor still in the state the action left it, so it may read values
    // that were typed but not posted.
    std::function<void(TempStore&, kit::TableCursor&)> check;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of StateCase; without
// it a failing case would be printed as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class CursorStates : public ::testing::TestWithParam<StateCase> {
protected:
    // GoogleTest builds a new fixture for each case, so a case that deletes or adds suppliers does
    // not disturb the next one.
    void SetUp() override {
        store.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (1, 'Иванов'), (2, 'Петров'), (3, 'Сидоров')"_s);
    }
    TempStore store{TempStore::Content::Empty};
};

TEST_P(CursorStates, LeaveTheCursorAndTheTableAsExpected) {
    const StateCase& c = GetParam();
    kit::TableCursor post(nullptr, u"postavshik.DB"_s, data::kAlias);
    post.open();
    // The error is caught inside the macro and the cursor lives on, so the checks below also show
    // what a refused operation leaves behind.
    if (c.fails)
        EXPECT_THROW(c.act(post), kit::DatabaseError);
    else
        EXPECT_NO_THROW(c.act(post));
    EXPECT_EQ(post.state(), c.state);
    EXPECT_EQ(post.recNo(), c.recNo);
    c.check(store, post);
}

const StateCase kStateCases[] = {
    {"SettlePostsAChangedRecord",
     [](kit::TableCursor& c) {
         c.next();
         c.edit();
         c.fieldByName(u"PName1"_s).setValue(u"Петрова"_s);
         // The cursor is on row 1, which is PID 2; settling writes the changed name without an
         // explicit post and keeps the cursor on that row.
         c.settle();
     },
     false, DataSetState::Browse, 1,
     [](TempStore& s, kit::TableCursor&) {
         EXPECT_EQ(s.scalar(u"SELECT PName1 FROM postavshik WHERE PID = 2"_s).toString(), u"Петрова"_s);
     }},
    {"SettleDropsAnUntouchedNewRecord",
     [](kit::TableCursor& c) {
         c.last();
         c.append();
         // No field was set since the append, so there is nothing to store: the count stays 3 and
         // the cursor is back on row 2.
         c.settle();
     },
     false, DataSetState::Browse, 2, [](TempStore& s, kit::TableCursor&) { EXPECT_EQ(s.count(u"postavshik"_s), 3); }},
    {"AMoveWaitsForASuccessfulSettle",
     [](kit::TableCursor& c) {
         c.edit();
         c.fieldByName(u"PID"_s).setValue(2);  // a duplicate: the settle is refused
         // The move settles the record first. PID 2 already belongs to the second supplier, so the
         // error leaves the cursor on row 0, still editing and holding the typed 2, while the
         // table keeps PID 1.
         c.next();
     },
     true, DataSetState::Edit, 0,
     [](TempStore& s, kit::TableCursor& c) {
         EXPECT_EQ(c.fieldByName(u"PID"_s).asFloat(), 2.0);
         EXPECT_EQ(s.count(u"postavshik"_s, u"PID = 1"_s), 1);
     }},
    {"DeleteWhileInsertingDropsTheNewRecord",
     [](kit::TableCursor& c) {
         c.next();
         c.append();
         c.fieldByName(u"PID"_s).setValue(9);
         // Here remove gives up the insertion, though a field was set, and deletes no stored row;
         // the cursor returns to row 1, where the append began.
         c.remove();
     },
     false, DataSetState::Browse, 1, [](TempStore& s, kit::TableCursor&) { EXPECT_EQ(s.count(u"postavshik"_s), 3); }},
    {"PostOutsideEditingFails", [](kit::TableCursor& c) { c.post(); }, true, DataSetState::Browse, 0,
     [](TempStore&, kit::TableCursor&) {}},
    {"CancelInBrowseDoesNothing",
     [](kit::TableCursor& c) {
         c.last();
         c.cancel();
     },
     false, DataSetState::Browse, 2, [](TempStore&, kit::TableCursor&) {}},
    {"DeleteRemovesAndANeighbourBecomesCurrent",
     [](kit::TableCursor& c) {
         c.last();
         // The last row has none after it, so the one before becomes current: row 1, PID 2.
         c.remove();
     },
     false, DataSetState::Browse, 1,
     [](TempStore& s, kit::TableCursor& c) {
         EXPECT_EQ(s.count(u"postavshik"_s), 2);
         EXPECT_EQ(c.fieldByName(u"PID"_s).asFloat(), 2.0);
     }},
    {"APostedRecordTakesItsPlaceInKeyOrder",
     [](kit::TableCursor& c) {
         c.last();
         c.append();
         c.fieldByName(u"PID"_s).setValue(1.5);
         // The append began at the end, but 1.5 sorts between 1 and 2, so the posted record
         // becomes row 1 and the cursor goes there with it.
         c.post();
     },
     false, DataSetState::Browse, 1,
     [](TempStore& s, kit::TableCursor& c) {
         EXPECT_EQ(c.fieldByName(u"PID"_s).asFloat(), 1.5);
         EXPECT_EQ(s.count(u"postavshik"_s), 4);
     }},
    // Asking whether it is at its end does not fix the answer: once the last record is gone the
    // cursor is at both ends, however often it was asked before.
    {"DeletingEveryRecordLeavesTheCursorAtBothEnds",
     [](kit::TableCursor& c) {
         EXPECT_FALSE(c.eof());
         // After each removal a neighbour is current, so three calls without a move empty the
         // table.
         for (int i = 0; i < 3; ++i) c.remove();
     },
     false, DataSetState::Browse, -1,
     [](TempStore& s, kit::TableCursor& c) {
         EXPECT_EQ(s.count(u"postavshik"_s), 0);
         EXPECT_TRUE(c.eof());
         EXPECT_TRUE(c.bof());
         EXPECT_EQ(c.displayCount(), 0);
     }},
    {"SettingAFieldOutsideEditingFails", [](kit::TableCursor& c) { c.fieldByName(u"PName1"_s).setValue(u"Новиков"_s); },
     true, DataSetState::Browse, 0,
     [](TempStore& s, kit::TableCursor&) { EXPECT_EQ(s.count(u"postavshik"_s, u"PName1 = 'Новиков'"_s), 0); }},
};

// The case names become parts of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, CursorStates, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An edited record that another program deleted shows as pending in its place; posted with nothing
// changed, the edit ends and the pending row goes with it.
TEST(CursorOnDeletedRecord, AnUnchangedEditEndsWithoutAPendingRow) {
    TempStore store(TempStore::Content::Empty);
    store.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (1, 'Иванов'), (2, 'Петров')"_s);
    kit::TableCursor post(nullptr, u"postavshik.DB"_s, data::kAlias);
    post.open();
    post.edit();
    // Deleted through the store and not through the cursor, which is still editing this very
    // record.
    store.exec(u"DELETE FROM postavshik WHERE PID = 1"_s);
    // Lets the cursor take in the deletion before the rows are counted; the two rows are then the
    // pending PID 1 and the stored PID 2.
    catchUpWithOthers(post);
    ASSERT_EQ(post.displayCount(), 2) << "the deleted record shows beside the stored one";
    post.post();
    EXPECT_EQ(post.state(), DataSetState::Browse);
    EXPECT_EQ(post.displayCount(), 1);
    // With the pending row gone, the remaining supplier is the current record.
    EXPECT_EQ(post.fieldByName(u"PID"_s).asFloat(), 2.0);
}

// On an empty table the cursor has no record: edit starts a new one, delete has nothing to remove.
TEST(CursorOnEmptyTable, EditStartsANewRecordAndDeleteFails) {
    TempStore store(TempStore::Content::Empty);
    kit::TableCursor buyers(nullptr, u"pokupatel.DB"_s, data::kAlias);
    buyers.open();
    EXPECT_THROW(buyers.remove(), kit::DatabaseError);
    buyers.edit();
    EXPECT_EQ(buyers.state(), DataSetState::Insert);
    buyers.fieldByName(u"PokName1"_s).setValue(u"Орлов"_s);
    // Only the name was set; PokID is left unset and the post still stores the record.
    buyers.post();
    EXPECT_EQ(store.count(u"pokupatel"_s), 1);
}

}  // namespace
