// Clerks at several PCs on one server, at the same moment: another clerk's transaction is still
// open when ours writes. What a rule must see, it waits for; what it cannot wait for, it says so
// after a bounded time; and what the clerk typed is never lost.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/TableCursor.h"
#include "support/PgServer.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using kit::DataSetState;

namespace {

// Our clerk stands on supplier 1, who has no goods yet; the other clerk's session is open beside.
class Clerks {
public:
    Clerks() {
        store.exec(u"INSERT INTO postavshik (PID, PName1, PTel) VALUES (1, 'Иванов', 100), (2, 'Петров', 200)"_s);
        post.setIndexFieldNames(u"PID"_s);
        post.open();
    }

    // The other clerk ends the transaction a while after ours began to wait for it.
    void otherEndsLater(const QString& how) {
        ending_ = std::thread([this, how] {
            std::this_thread::sleep_for(1s);
            other.exec(how);
        });
    }
    ~Clerks() {
        if (ending_.joinable()) ending_.join();
    }

    TempStore store{TempStore::Content::Empty, true};
    PgSession other{store.location()};
    kit::TableCursor post{nullptr, u"postavshik.DB"_s, data::kAlias};

private:
    std::thread ending_;
};

struct AtOnce {
    const char* name;
    std::function<void(Clerks&)> otherBegins;  // the other clerk's open transaction
    QString otherEnds;                         // how it ends while ours waits; empty: it stays open
    std::function<void(Clerks&)> ours;
    QString refusal;  // empty: ours goes through
    std::function<void(Clerks&)> check;
};

void PrintTo(const AtOnce& c, std::ostream* os) { *os << c.name; }

void editSurname(Clerks& c, const QString& surname) {
    c.post.edit();
    c.post.fieldByName(u"PName1"_s).setValue(surname);
}

const AtOnce kCases[] = {
    {"DeleteAgainstAnUncommittedChild",
     [](Clerks& c) { c.other.exec(u"BEGIN; INSERT INTO tovar (tid, tname, tpid) VALUES (900, 'Гвозди', 1)"_s); },
     u"COMMIT"_s, [](Clerks& c) { c.post.remove(); },
     u"запись нельзя удалить, пока на неё ссылаются записи таблицы Tovar (поле TPID)"_s,
     [](Clerks& c) {
         EXPECT_EQ(c.store.count(u"postavshik"_s, u"PID = 1"_s), 1);
         EXPECT_EQ(c.store.count(u"Tovar"_s, u"TPID = 1"_s), 1);
     }},
    {"BlankKeyByTwoClerks", [](Clerks& c) { c.other.exec(u"BEGIN; INSERT INTO postavshik (pid) VALUES (NULL)"_s); },
     u"COMMIT"_s,
     [](Clerks& c) {
         c.post.append();
         c.post.fieldByName(u"PName1"_s).setValue(u"Сидоров"_s);
         c.post.post();
     },
     u"запись с таким ключом (PID) уже есть"_s,
     [](Clerks& c) {
         EXPECT_EQ(c.store.count(u"postavshik"_s, u"PID IS NULL"_s), 1);
         EXPECT_EQ(c.post.state(), DataSetState::Insert);  // what the clerk typed is still there
     }},
    {"SameFieldChangedByTheOtherClerk",
     [](Clerks& c) {
         editSurname(c, u"Мой"_s);
         c.other.exec(u"BEGIN; UPDATE postavshik SET pname1 = 'Чужой' WHERE pid = 1"_s);
     },
     u"COMMIT"_s, [](Clerks& c) { c.post.post(); }, u"запись изменена другой программой"_s,
     [](Clerks& c) {
         EXPECT_EQ(c.store.scalar(u"SELECT PName1 FROM postavshik WHERE PID = 1"_s).toString(), u"Чужой"_s);
         EXPECT_EQ(c.post.fieldByName(u"PName1"_s).asString(), u"Мой"_s);
     }},
    {"DifferentFieldsByTheTwoClerks",
     [](Clerks& c) {
         editSurname(c, u"Мой"_s);
         c.other.exec(u"BEGIN; UPDATE postavshik SET ptel = 555 WHERE pid = 1"_s);
     },
     u"COMMIT"_s,
     [](Clerks& c) { c.post.post(); },
     {},
     [](Clerks& c) { EXPECT_EQ(c.store.count(u"postavshik"_s, u"PID = 1 AND PName1 = 'Мой' AND PTel = 555"_s), 1); }},
    {"LockHeldPastTheTimeout",
     [](Clerks& c) {
         editSurname(c, u"Мой"_s);
         c.other.exec(u"BEGIN; SELECT * FROM postavshik WHERE pid = 1 FOR UPDATE"_s);
     },
     {},
     [](Clerks& c) { c.post.post(); },
     u"база данных занята другой программой, изменение не записано"_s,
     [](Clerks& c) {
         EXPECT_EQ(c.post.state(), DataSetState::Edit);
         c.other.exec(u"ROLLBACK"_s);
         c.post.post();
         EXPECT_EQ(c.store.count(u"postavshik"_s, u"PName1 = 'Мой'"_s), 1);
     }},
    {"SessionEndedBetweenTransactions",
     [](Clerks& c) {
         editSurname(c, u"Мой"_s);
         c.store.closeConnection();  // the checks' session is not the clerk's
         c.other.exec(
             u"SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = current_database() "
             u"AND pid <> pg_backend_pid()"_s);
     },
     {},
     // The post finds the session gone before it begins, and makes a new one for itself.
     [](Clerks& c) { c.post.post(); },
     {},
     [](Clerks& c) {
         EXPECT_EQ(c.post.state(), DataSetState::Browse);
         EXPECT_EQ(c.store.count(u"postavshik"_s, u"PName1 = 'Мой'"_s), 1);
     }},
};

class ClerksAtOnce : public ::testing::TestWithParam<AtOnce> {};

TEST_P(ClerksAtOnce, WaitForWhatTheRulesMustSeeAndLoseNothing) {
    const AtOnce& c = GetParam();
    Clerks clerks;
    c.otherBegins(clerks);
    if (!c.otherEnds.isEmpty()) clerks.otherEndsLater(c.otherEnds);
    try {
        c.ours(clerks);
        EXPECT_TRUE(c.refusal.isEmpty()) << "ours went through";
    } catch (const kit::DatabaseError& e) {
        EXPECT_FALSE(c.refusal.isEmpty()) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(c.refusal)) << e.text().toStdString();
    }
    c.check(clerks);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClerksAtOnce, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
