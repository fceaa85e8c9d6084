// The office server under faults, with the clerk's connection through a relay that stands for the
// network: cuts at each statement of a post, an append and a delete, a server restarted or killed,
// another session's crash, a silent network. Every fault ends in the clerk's words within the
// bounds the program sets itself, a change is written once or not at all and the clerk is told which,
// and what the clerk typed is kept until it is written.

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "PgRelay.h"
#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/Remarks.h"
#include "kit/store/ServerWait.h"
#include "kit/store/TableCursor.h"
#include "kit/store/postgres/PgConnection.h"
#include "kit/store/postgres/PgSchema.h"
#include "support/PgServer.h"
#include "support/TempStore.h"
#include "support/News.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using kit::DataSetState;
using Moment = PgRelay::Moment;

namespace {

// The longest a fault may keep the clerk waiting for the program's answer, with its own bounds.
constexpr qint64 kBarMs = 10000;

// A clerk who gives up waiting for the server after a while, as one would at the waiting window.
class GivesUpAfter : public kit::WaitWatcher {
public:
    explicit GivesUpAfter(std::chrono::milliseconds patience) : patience_(patience) { kit::setWaitWatcher(this); }
    ~GivesUpAfter() override { kit::setWaitWatcher(nullptr); }
    bool stillWaiting(std::chrono::milliseconds waited) override { return waited < patience_; }
    void waitOver() override {}

private:
    std::chrono::milliseconds patience_;
};

// Our clerk at the suppliers table through the relay; suppliers 1 and 2 are stored.
class Office {
public:
    Office() {
        store.exec(u"INSERT INTO postavshik (PID, PName1, PTel) VALUES (1, 'Иванов', 100), (2, 'Петров', 200)"_s);
        kit::aliases::define(data::kAlias, relay.uri(PgServer::databaseOf(store.location()), PgServer::kClerk));
        suppliers.setIndexFieldNames(u"PID"_s);
        suppliers.open();
        kit::remarks::take();
    }
    PgCluster& server() { return PgServer::instance().cluster(); }
    // The server's process of another session, killed: the server ends every session and recovers.
    void crashAnotherSession() {
        PgSession other(store.location());
        const int pid = other.exec(u"SELECT pg_backend_pid()"_s)[0][0].toInt();
        ::kill(pid, SIGKILL);
    }
    // Waits until the server accepts connections again after a crash.
    void waitForServer() {
        for (int i = 0; i < 200; ++i) {
            try {
                PgServer::instance().exec(store.location(), u"SELECT 1"_s);
                return;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(50ms);
            }
        }
    }

    TempStore store{TempStore::Content::Empty, true};
    PgRelay relay{PgServer::instance().cluster().socketPath()};
    kit::TableCursor suppliers{nullptr, u"postavshik.DB"_s, data::kAlias};
};

// What the clerk does: each change has a way to be seen stored, and a way to be seen still pending.
enum class Change { Post, Append, Delete };

void begin(Office& o, Change change) {
    switch (change) {
        case Change::Post:
            o.suppliers.edit();
            o.suppliers.fieldByName(u"PName1"_s).setValue(u"Мой"_s);
            break;
        case Change::Append:
            o.suppliers.append();
            o.suppliers.fieldByName(u"PID"_s).setValue(3);
            o.suppliers.fieldByName(u"PName1"_s).setValue(u"Новый"_s);
            break;
        case Change::Delete:
            break;
    }
}

void finish(Office& o, Change change) {
    if (change == Change::Delete)
        o.suppliers.remove();
    else
        o.suppliers.post();
}

// How many times the change is stored: 0 or 1, never more.
int stored(Office& o, Change change) {
    o.store.closeConnection();  // a restarted server ended the checks' session too
    switch (change) {
        case Change::Post:
            return o.store.count(u"postavshik"_s, u"PName1 = 'Мой'"_s);
        case Change::Append:
            return o.store.count(u"postavshik"_s, u"PID = 3"_s);
        case Change::Delete:
            return 1 - o.store.count(u"postavshik"_s, u"PID = 1"_s);
    }
    return -1;
}

// The clerk's change still there to post again.
void expectPending(Office& o, Change change) {
    switch (change) {
        case Change::Post:
            EXPECT_EQ(o.suppliers.state(), DataSetState::Edit);
            EXPECT_EQ(o.suppliers.fieldByName(u"PName1"_s).asString(), u"Мой"_s);
            break;
        case Change::Append:
            EXPECT_EQ(o.suppliers.state(), DataSetState::Insert);
            EXPECT_EQ(o.suppliers.fieldByName(u"PName1"_s).asString(), u"Новый"_s);
            break;
        case Change::Delete:
            EXPECT_EQ(o.suppliers.fieldByName(u"PID"_s).asFloat(), 1);
            break;
    }
}

// The change as stored, shown.
void expectShownAsStored(Office& o, Change change) {
    EXPECT_EQ(o.suppliers.state(), DataSetState::Browse);
    switch (change) {
        case Change::Post:
            EXPECT_EQ(o.suppliers.fieldByName(u"PName1"_s).asString(), u"Мой"_s);
            break;
        case Change::Append:
            EXPECT_EQ(o.suppliers.fieldByName(u"PID"_s).asFloat(), 3);
            break;
        case Change::Delete:
            EXPECT_EQ(o.suppliers.fieldByName(u"PID"_s).asFloat(), 2);
            break;
    }
    EXPECT_EQ(o.suppliers.recordCount(), change == Change::Append ? 3 : change == Change::Delete ? 1 : 2);
}

enum class Outcome {
    Written,         // at once, as if nothing happened
    WrittenAndSaid,  // its answer lost; found written, and the clerk told so
    NotWritten,      // refused, in the clerk's words, with the change kept
    Either,          // as the server's recovery goes: written, or refused with the change kept
    WrittenUnread,   // written, and the record could not be read back: said, never as not written
};

struct Fault {
    const char* name;
    Change change;
    std::function<void(Office&)> strike;  // after the change is typed, before it is posted
    Outcome outcome;
    QString said = {};                       // part of the message when refused
    std::function<void(Office&)> mend = {};  // what brings the server back for the next try
    // Or this part instead: a server gone is seen before the post is sent, or, when the network
    // brings its goodbye later, once it was sent.
    QString orSaid = {};
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

std::function<void(Office&)> cutAt(const char* statement, Moment moment) {
    return [=](Office& o) { o.relay.cutAt(statement, moment); };
}

const QString kNotWritten = u"связь с сервером потеряна, изменение не записано"_s;

const Fault kFaults[] = {
    // Cuts at each statement of a post: its begin goes with its first statement.
    {"CutBeforeTheUpdate", Change::Post, cutAt("UPDATE", Moment::BeforeSending), Outcome::NotWritten, kNotWritten},
    {"CutOnceTheServerHasTheUpdate", Change::Post, cutAt("UPDATE", Moment::AfterSending), Outcome::NotWritten,
     kNotWritten},
    {"CutOnceTheServerAnsweredTheUpdate", Change::Post, cutAt("UPDATE", Moment::AfterAnswer), Outcome::NotWritten,
     kNotWritten},
    {"CutBeforeTheCommitOfAPost", Change::Post, cutAt("COMMIT", Moment::BeforeSending), Outcome::NotWritten,
     kNotWritten},
    {"CutOnceTheServerHasTheCommitOfAPost", Change::Post, cutAt("COMMIT", Moment::AfterSending),
     Outcome::WrittenAndSaid},
    {"CutOnceTheServerAnsweredTheCommitOfAPost", Change::Post, cutAt("COMMIT", Moment::AfterAnswer),
     Outcome::WrittenAndSaid},
    {"CutBeforeTheInsert", Change::Append, cutAt("INSERT", Moment::BeforeSending), Outcome::NotWritten, kNotWritten},
    {"CutBeforeTheCommitOfAnAppend", Change::Append, cutAt("COMMIT", Moment::BeforeSending), Outcome::NotWritten,
     kNotWritten},
    {"CutOnceTheServerHasTheCommitOfAnAppend", Change::Append, cutAt("COMMIT", Moment::AfterSending),
     Outcome::WrittenAndSaid},
    {"CutOnceTheServerAnsweredTheCommitOfAnAppend", Change::Append, cutAt("COMMIT", Moment::AfterAnswer),
     Outcome::WrittenAndSaid},
    {"CutBeforeTheDelete", Change::Delete, cutAt("DELETE", Moment::BeforeSending), Outcome::NotWritten,
     u"связь с сервером потеряна"_s},
    {"CutBeforeTheCommitOfADelete", Change::Delete, cutAt("COMMIT", Moment::BeforeSending), Outcome::NotWritten,
     u"связь с сервером потеряна"_s},
    {"CutOnceTheServerHasTheCommitOfADelete", Change::Delete, cutAt("COMMIT", Moment::AfterSending),
     Outcome::WrittenAndSaid},
    {"CutOnceTheServerAnsweredTheCommitOfADelete", Change::Delete, cutAt("COMMIT", Moment::AfterAnswer),
     Outcome::WrittenAndSaid},
    // The session lost once the change is written, as the record is read back.
    {"CutAsThePostedRecordIsReadBack", Change::Post, cutAt("SELECT rowid", Moment::BeforeSending),
     Outcome::WrittenUnread, u"связь с сервером потеряна"_s},
    {"CutAsTheAppendedRecordIsReadBack", Change::Append, cutAt("SELECT rowid", Moment::BeforeSending),
     Outcome::WrittenUnread, u"связь с сервером потеряна"_s},
    // The session lost while the clerk types: the post makes a new one.
    {"CutWhileTheClerkTypes", Change::Post, [](Office& o) { o.relay.cut(); }, Outcome::Written},
    {"FastRestart", Change::Post, [](Office& o) { o.server().restart(PgCluster::Stop::Fast); }, Outcome::Written},
    {"ImmediateRestart", Change::Post, [](Office& o) { o.server().restart(PgCluster::Stop::Immediate); },
     Outcome::Written},
    {"PostmasterKilled", Change::Post, [](Office& o) { o.server().killPostmaster(); }, Outcome::NotWritten,
     u"недоступен"_s, [](Office& o) { o.server().start(); }, kNotWritten},
    {"AnotherSessionCrashed",
     Change::Post,
     [](Office& o) { o.crashAnotherSession(); },
     Outcome::Either,
     {},
     [](Office& o) { o.waitForServer(); }},
    // A network that loses everything: the clerk gives up waiting.
    {"SilentNetworkDuringThePost", Change::Post, [](Office& o) { o.relay.blackhole(PgRelay::Way::Both); },
     Outcome::NotWritten, u"ожидание ответа сервера прервано, изменение не записано"_s,
     [](Office& o) { o.relay.resume(); }},
    {"SilentServerDuringThePost", Change::Post, [](Office& o) { o.relay.blackhole(PgRelay::Way::ToClient); },
     Outcome::NotWritten, u"ожидание ответа сервера прервано, изменение не записано"_s,
     [](Office& o) { o.relay.resume(); }},
};

class ServerFault : public ::testing::TestWithParam<Fault> {};

TEST_P(ServerFault, EndsInTheClerksWordsAndWritesTheChangeOnceOrKeepsIt) {
    const Fault& f = GetParam();
    Office office;
    begin(office, f.change);
    f.strike(office);

    std::optional<QString> refused;
    QElapsedTimer waited;
    waited.start();
    {
        GivesUpAfter clerk(3s);
        try {
            finish(office, f.change);
        } catch (const kit::DatabaseError& e) {
            refused = e.text();
        }
    }
    const qint64 ms = waited.elapsed();
    RecordProperty("ms_to_answer", int(ms));
    EXPECT_LT(ms, kBarMs) << "the clerk waited that long for the program's answer";
    const QStringList remarks = kit::remarks::take();

    switch (f.outcome) {
        case Outcome::Written:
            EXPECT_FALSE(refused) << refused->toStdString();
            EXPECT_TRUE(remarks.isEmpty()) << remarks.join(u'\n').toStdString();
            break;
        case Outcome::WrittenAndSaid:
            EXPECT_FALSE(refused) << refused->toStdString();
            ASSERT_EQ(remarks.size(), 1);
            EXPECT_TRUE(remarks.first().contains(u"сервер его записал"_s)) << remarks.first().toStdString();
            break;
        case Outcome::NotWritten:
            ASSERT_TRUE(refused) << "the change went through";
            EXPECT_TRUE(refused->contains(f.said) || (!f.orSaid.isEmpty() && refused->contains(f.orSaid)))
                << refused->toStdString();
            break;
        case Outcome::Either:
            // Written or not, the server may still be recovering from the fault.
            if (f.mend && !refused) f.mend(office);
            break;
        case Outcome::WrittenUnread:
            ASSERT_TRUE(refused) << "the record was read back through the cut";
            EXPECT_TRUE(refused->contains(f.said) && !refused->contains(u"не записано"_s)) << refused->toStdString();
            refused.reset();
            break;
    }
    if (refused) {
        RecordProperty("refused", refused->toStdString());
        EXPECT_FALSE(refused->contains(u"prepared statement"_s)) << refused->toStdString();
        expectPending(office, f.change);
        if (f.mend) f.mend(office);
        EXPECT_EQ(stored(office, f.change), 0) << refused->toStdString();
        // The same change, posted again once the server is back, is written once.
        finish(office, f.change);
    }
    EXPECT_EQ(stored(office, f.change), 1);
    expectShownAsStored(office, f.change);
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Start-up against a server that takes the connection and never answers: the cursor's first use
// says so within the connect timeout.
TEST(ServerFaults, ASilentServerAtTheStartIsGivenUpWithinTheConnectTimeout) {
    TempStore store{TempStore::Content::Empty, true};
    PgRelay relay(PgServer::instance().cluster().socketPath());
    relay.blackhole(PgRelay::Way::Both);
    kit::aliases::define(data::kAlias, relay.uri(PgServer::databaseOf(store.location()), PgServer::kClerk));
    kit::TableCursor suppliers(nullptr, u"postavshik.DB"_s, data::kAlias);
    QElapsedTimer waited;
    waited.start();
    try {
        suppliers.open();
        ADD_FAILURE() << "opened through a silent server";
    } catch (const kit::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(u"не ответил за 5 с"_s)) << e.text().toStdString();
    }
    RecordProperty("ms_to_answer", int(waited.elapsed()));
    EXPECT_LT(waited.elapsed(), kBarMs);
}

// While our clerk waits for the answer to a commit that a silent network swallowed, the server holds
// the transaction open: others' work, done meanwhile by the watcher's hook.
class MeanwhileOthers : public kit::WaitWatcher {
public:
    explicit MeanwhileOthers(std::function<void()> work) : work_(std::move(work)) { kit::setWaitWatcher(this); }
    ~MeanwhileOthers() override { kit::setWaitWatcher(nullptr); }
    bool stillWaiting(std::chrono::milliseconds waited) override {
        if (waited > 300ms && work_) std::exchange(work_, nullptr)();
        return waited < 1s;  // then our clerk gives up
    }
    void waitOver() override {}

private:
    std::function<void()> work_;
};

// A clerk's transaction left open on the server when the network went silent under its commit: no
// other clerk's write to another record of that table waits for it, and its own record's lock goes
// when the server ends the idle transaction, within the bound the program sets for its sessions.
TEST(ServerFaults, ATransactionLeftOpenBySilenceHoldsUpNoOtherRecordAndEndsWithinItsBound) {
    Office office;
    office.suppliers.edit();
    office.suppliers.fieldByName(u"PName1"_s).setValue(u"Мой"_s);
    office.relay.silenceAt("COMMIT");
    PgSession other(office.store.location());
    other.exec(u"SET lock_timeout = '2s'"_s);
    bool otherRecord = false, ownRecordAfterItsEnd = false;
    {
        MeanwhileOthers meanwhile([&] {
            try {
                other.exec(u"UPDATE postavshik SET ptel = 7 WHERE pid = 2"_s);
                otherRecord = true;
                other.exec(u"SET lock_timeout = '15s'"_s);
                other.exec(u"UPDATE postavshik SET ptel = 8 WHERE pid = 1"_s);
                ownRecordAfterItsEnd = true;
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        });
        EXPECT_THROW(office.suppliers.post(), kit::DatabaseError);
    }
    EXPECT_TRUE(otherRecord) << "another record's write waited for the open transaction";
    EXPECT_TRUE(ownRecordAfterItsEnd) << "the open transaction's lock outlived its bound";
    EXPECT_EQ(office.store.count(u"postavshik"_s, u"PName1 = 'Мой'"_s), 0);
    EXPECT_EQ(office.suppliers.state(), DataSetState::Edit);
}

// A session made again after a loss takes its settings in a round trip of its own, so a post that
// the new session refuses takes none of them back. On a database in a code page (made by an earlier
// version), a text posted after that arrives as typed; another clerk's lock is waited for a bounded
// time; other clerks' commits are still heard of.
TEST(ServerFaults, ASessionMadeAgainKeepsItsSettingsThroughARefusedPost) {
    TempStore config{TempStore::Content::None, true};
    PgServer& server = PgServer::instance();
    server.exec(server.uri(u"postgres"_s),
                u"CREATE DATABASE office_1251 OWNER %1 TEMPLATE template0 ENCODING 'WIN1251' LOCALE_PROVIDER libc "
                u"LC_COLLATE 'C' LC_CTYPE 'C'"_s.arg(PgServer::kOwner));
    const QString owner = server.uri(u"office_1251"_s, PgServer::kOwner);
    const QString uri = owner + u"&client_encoding=UTF8"_s;
    for (const QString& statement : kit::postgres::createStatements(u"public"_s, data::tables(), data::links()))
        server.exec(uri, statement);
    kit::postgres::grantRights(kit::engine(), owner, PgServer::kClerk, kit::postgres::Access::ReadWrite);
    server.exec(uri, u"INSERT INTO postavshik (pid, pname1) VALUES (1, 'Иванов'), (2, 'Петров')"_s);
    PgRelay relay(server.cluster().socketPath());
    kit::aliases::define(data::kAlias, relay.uri(u"office_1251"_s, PgServer::kClerk));
    kit::TableCursor suppliers(nullptr, u"postavshik.DB"_s, data::kAlias);
    suppliers.setIndexFieldNames(u"PID"_s);
    suppliers.open();

    relay.cut();
    suppliers.append();
    suppliers.fieldByName(u"PID"_s).setValue(2);
    EXPECT_THROW(suppliers.post(), kit::DatabaseError);
    suppliers.cancel();

    suppliers.first();
    suppliers.edit();
    suppliers.fieldByName(u"PName1"_s).setValue(u"почта"_s);
    suppliers.post();
    EXPECT_EQ(server.exec(uri, u"SELECT pname1 FROM postavshik WHERE pid = 1"_s), QList<QStringList>{{u"почта"_s}});

    PgSession other(uri);
    other.exec(u"BEGIN; SELECT * FROM postavshik WHERE pid = 1 FOR UPDATE"_s);
    suppliers.edit();
    suppliers.fieldByName(u"PName1"_s).setValue(u"Сидоров"_s);
    QElapsedTimer waited;
    waited.start();
    try {
        suppliers.post();
        ADD_FAILURE() << "written through another clerk's lock";
    } catch (const kit::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(u"занята другой программой"_s)) << e.text().toStdString();
    }
    EXPECT_LT(waited.elapsed(), kBarMs);
    other.exec(u"ROLLBACK"_s);
    suppliers.cancel();

    server.exec(uri, u"INSERT INTO postavshik (pid) VALUES (3)"_s);
    catchUpWithOthers(suppliers);
    EXPECT_EQ(suppliers.recordCount(), 3);
}

// A query window left open while its session was lost reads the rows it had not read yet: its result,
// which went with the session, is made again, and the clerk stays where they were.
TEST(ServerFaults, AQueryOpenAcrossALostSessionReadsOnWhereItWas) {
    Office office;
    office.store.exec(u"INSERT INTO postavshik (PID, PName1) SELECT n, 'Поставщик ' || n FROM generate_series(3, 700) AS n"_s);
    kit::QueryCursor query(nullptr, data::kAlias);
    query.setSql({u"SELECT PID, PName1 FROM postavshik ORDER BY PID"_s});
    query.open();
    query.moveTo(9);
    office.relay.cut();

    EXPECT_EQ(query.fieldByName(u"PID"_s).asFloat(), 10);
    query.last();
    EXPECT_EQ(query.fieldByName(u"PName1"_s).asString(), u"Поставщик 700"_s);
    query.moveTo(9);
    EXPECT_EQ(query.recNo(), 9);
    EXPECT_EQ(query.fieldByName(u"PID"_s).asFloat(), 10);
}

}  // namespace
