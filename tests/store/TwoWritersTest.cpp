// Two writers on one file: a post or a delete writes only over the record as its cursor showed it.
// Another program's delete or change meanwhile is refused with its own message, nothing is written
// and the clerk's values stay; changes of different fields are merged, losing nothing.

#include <gtest/gtest.h>

#include "data/Store.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"
#include "support/News.h"

using namespace Qt::StringLiterals;
using kit::DataSetState;

namespace {

// Copy A is our cursor; copy B is another program on a connection of its own.
class Writers {
public:
    Writers() {
        for (int pid = 1; pid <= 11; ++pid)
            store.exec(u"INSERT INTO postavshik (PID, PName1, PTel) VALUES (?, ?, ?)"_s,
                       {pid, u"Фамилия %1"_s.arg(pid), 1000 + pid});
        kit::Database::openNamed(u"B"_s, data::kAlias);
        a.setIndexFieldNames(u"PID"_s);
        a.open();
        b.setIndexFieldNames(u"PID"_s);
        b.open();
    }

    static void moveTo(kit::TableCursor& c, int pid) {
        for (c.first(); !c.eof(); c.next())
            if (c.fieldByName(u"PID"_s).asFloat() == pid) return;
        ADD_FAILURE() << "no supplier " << pid;
    }

    QString storedSurname(int pid) {
        return store.scalar(u"SELECT PName1 FROM postavshik WHERE PID = ?"_s, {pid}).toString();
    }

    TempStore store{TempStore::Content::Empty};
    kit::TableCursor a{nullptr, u"postavshik.DB"_s, data::kAlias};
    kit::TableCursor b{nullptr, u"postavshik.DB"_s, u"B"_s};
};

struct TwoWriterCase {
    const char* name;
    std::function<void(Writers&)> meanwhile;  // A shows supplier 11 and starts editing; then this
    std::function<void(Writers&)> aActs;      // what A does last
    QString refusal;                          // empty: A's write goes through
    std::function<void(Writers&)> check;
};

void PrintTo(const TwoWriterCase& c, std::ostream* os) { *os << c.name; }

class TwoWriters : public ::testing::TestWithParam<TwoWriterCase> {};

TEST_P(TwoWriters, WriteOnlyOverWhatTheyShowed) {
    const TwoWriterCase& c = GetParam();
    Writers w;
    Writers::moveTo(w.a, 11);
    c.meanwhile(w);
    if (c.refusal.isEmpty()) {
        EXPECT_NO_THROW(c.aActs(w));
    } else {
        try {
            c.aActs(w);
            ADD_FAILURE() << "A's write went through";
        } catch (const kit::ConflictError& e) {
            EXPECT_TRUE(e.text().contains(c.refusal)) << e.text().toStdString();
        }
    }
    c.check(w);
}

const TwoWriterCase kCases[] = {
    {"ChangedSinceShownThenEdited",
     [](Writers& w) {
         Writers::moveTo(w.b, 11);
         w.b.edit();
         w.b.fieldByName(u"PName1"_s).setValue(u"Другая"_s);
         w.b.post();
         w.a.edit();
         w.a.fieldByName(u"PName1"_s).setValue(u"Моя"_s);
     },
     [](Writers& w) { w.a.post(); }, u"запись изменена другой программой"_s,
     [](Writers& w) {
         EXPECT_EQ(w.storedSurname(11), u"Другая"_s);
         EXPECT_EQ(w.a.state(), DataSetState::Edit);
         EXPECT_EQ(w.a.fieldByName(u"PName1"_s).asString(), u"Моя"_s);
         // Cancelling shows the record as it is now stored.
         w.a.cancel();
         EXPECT_EQ(w.a.fieldByName(u"PName1"_s).asString(), u"Другая"_s);
     }},
    {"SameFieldChangedByBoth",
     [](Writers& w) {
         w.a.edit();
         w.a.fieldByName(u"PName1"_s).setValue(u"Моя"_s);
         Writers::moveTo(w.b, 11);
         w.b.edit();
         w.b.fieldByName(u"PName1"_s).setValue(u"Другая"_s);
         w.b.post();
     },
     [](Writers& w) { w.a.post(); }, u"запись изменена другой программой, изменения не записаны"_s,
     [](Writers& w) { EXPECT_EQ(w.storedSurname(11), u"Другая"_s); }},
    {"DifferentFieldsAreMerged",
     [](Writers& w) {
         w.a.edit();
         w.a.fieldByName(u"PTel"_s).setValue(5550000);
         Writers::moveTo(w.b, 11);
         w.b.edit();
         w.b.fieldByName(u"PName1"_s).setValue(u"Другая"_s);
         w.b.post();
     },
     [](Writers& w) { w.a.post(); },
     {},
     [](Writers& w) {
         EXPECT_EQ(w.storedSurname(11), u"Другая"_s);
         EXPECT_EQ(w.store.scalar(u"SELECT PTel FROM postavshik WHERE PID = 11"_s).toDouble(), 5550000.0);
         EXPECT_EQ(w.a.fieldByName(u"PName1"_s).asString(), u"Другая"_s);  // A shows both changes
     }},
    {"DeletedRecord",
     [](Writers& w) {
         w.a.edit();
         w.a.fieldByName(u"PName1"_s).setValue(u"Моя"_s);
         w.store.exec(u"DELETE FROM postavshik WHERE PID = 11"_s);
     },
     [](Writers& w) { w.a.post(); }, u"запись удалена другой программой, изменения не записаны"_s,
     [](Writers& w) {
         EXPECT_EQ(w.store.count(u"postavshik"_s), 10);
         EXPECT_EQ(w.a.recordCount(), 10);  // the row is gone from the cursor's rows
         EXPECT_EQ(w.a.fieldByName(u"PName1"_s).asString(), u"Моя"_s);
         // Moving off retries and is refused again; cancelling moves off the deleted record.
         EXPECT_THROW(w.a.prior(), kit::ConflictError);
         w.a.cancel();
         EXPECT_EQ(w.a.state(), DataSetState::Browse);
         EXPECT_EQ(w.a.fieldByName(u"PID"_s).asFloat(), 10.0);
         EXPECT_EQ(w.store.count(u"postavshik"_s, u"PName1 = 'Моя'"_s), 0);
     }},
    {"DeletedAndItsRowIdReused",
     [](Writers& w) {
         w.a.edit();
         w.a.fieldByName(u"PName1"_s).setValue(u"Моя"_s);
         const qint64 rowid = w.store.scalar(u"SELECT rowid FROM postavshik WHERE PID = 11"_s).toLongLong();
         w.store.exec(u"DELETE FROM postavshik WHERE PID = 11"_s);
         // The file's engine gives the last row id again by itself; a server's client must insist.
         if (kStoresOnServer)
             w.store.exec(
                 u"INSERT INTO postavshik (rowid, PID, PName1) OVERRIDING SYSTEM VALUE VALUES (?, 12, 'Новый')"_s,
                 {rowid});
         else
             w.store.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (12, 'Новый')"_s);
         ASSERT_EQ(w.store.scalar(u"SELECT rowid FROM postavshik WHERE PID = 12"_s).toLongLong(), rowid);
     },
     [](Writers& w) { w.a.post(); }, u"запись удалена другой программой"_s,
     [](Writers& w) {
         EXPECT_EQ(w.storedSurname(12), u"Новый"_s);
         EXPECT_EQ(w.store.count(u"postavshik"_s, u"PName1 = 'Моя'"_s), 0);
     }},
    {"DeleteOfARecordChangedMeanwhile",
     [](Writers& w) { w.store.exec(u"UPDATE postavshik SET PTel = 1 WHERE PID = 11"_s); },
     [](Writers& w) { w.a.remove(); }, u"запись изменена другой программой, запись не удалена"_s,
     [](Writers& w) {
         EXPECT_EQ(w.store.count(u"postavshik"_s, u"PID = 11"_s), 1);
         EXPECT_EQ(w.a.fieldByName(u"PTel"_s).asFloat(), 1.0);  // A now shows it as stored
     }},
    {"DeleteOfARecordReplacedUnderItsRowId",
     [](Writers& w) {
         w.store.exec(u"DELETE FROM postavshik WHERE PID = 11"_s);
         w.store.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (12, 'Новый')"_s);
     },
     [](Writers& w) { w.a.remove(); }, u"запись удалена другой программой"_s,
     [](Writers& w) { EXPECT_EQ(w.storedSurname(12), u"Новый"_s); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, TwoWriters, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program's commit shows in the rows without taking the clerk's pending edit.
TEST(OtherWriters, CommitsShowAndThePendingEditStays) {
    Writers w;
    Writers::moveTo(w.a, 5);
    w.a.edit();
    w.a.fieldByName(u"PName1"_s).setValue(u"Моя"_s);
    w.store.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (0.5, 'Первый')"_s);
    catchUpWithOthers(w.a);
    EXPECT_EQ(w.a.recordCount(), 12);
    EXPECT_EQ(w.a.state(), DataSetState::Edit);
    EXPECT_EQ(w.a.currentDisplayRow(), 5);  // supplier 5 is sixth now
    EXPECT_EQ(w.a.fieldByName(u"PName1"_s).asString(), u"Моя"_s);
    w.a.post();
    EXPECT_EQ(w.storedSurname(5), u"Моя"_s);
}

}  // namespace
