// The office server switches over to its standby under a clerk at the program's cursors: the primary
// killed while the clerk browses, edits and posts, the standby promoted, a post in flight at the kill,
// the old primary back as a standby, both servers down for 20 s. For each: what the clerk was told,
// and, counted on the new primary with psql, every change the program acknowledged stored exactly
// once and none that it said was not written.

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "PgRelay.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/Remarks.h"
#include "kit/store/ServerWait.h"
#include "kit/store/Snapshot.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/LiveWindows.h"
#include "support/News.h"
#include "support/PairOffice.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using kit::DataSetState;

namespace {

// More suppliers than a cursor holds at once, so that browsing after the kill reads from a server.
constexpr int kSuppliers = 600;
// The longest any action may keep the clerk waiting for the program's answer.
constexpr qint64 kBarMs = 10000;

// The work of others meanwhile, done once the clerk has waited a moment for the server: a machine
// dies while the program waits for the answer to a commit.
class Meanwhile : public kit::WaitWatcher {
public:
    explicit Meanwhile(std::function<void()> work) : work_(std::move(work)) { kit::setWaitWatcher(this); }
    ~Meanwhile() override { kit::setWaitWatcher(nullptr); }
    bool stillWaiting(std::chrono::milliseconds waited) override {
        if (waited > 300ms && work_) std::exchange(work_, nullptr)();
        return true;
    }
    void waitOver() override {}

private:
    std::function<void()> work_;
};

// What became of a change, as the clerk was told.
enum class Fate { Acknowledged, NotWritten };

// Our clerk at the suppliers, and all it was told: the remarks, the refusals, each change's fate.
class Clerk {
public:
    Clerk() {
        suppliers.setIndexFieldNames(u"PID"_s);
        suppliers.open();
        kit::remarks::take();
    }

    void type(int pid) {
        typed_ = pid;
        suppliers.append();
        suppliers.fieldByName(u"PID"_s).setValue(pid);
        suppliers.fieldByName(u"PName1"_s).setValue(u"Клерк %1"_s.arg(pid));
    }
    // The fifth supplier's name changed, the change kept as the clerk's own (key 0).
    void edit() {
        typed_ = 0;
        suppliers.moveTo(4);
        suppliers.edit();
        suppliers.fieldByName(u"PName1"_s).setValue(u"Правка"_s);
    }
    // Posts what is typed; the refusal's text, or none when the change was acknowledged.
    std::optional<QString> post() {
        std::optional<QString> refused;
        QElapsedTimer waited;
        waited.start();
        try {
            suppliers.post();
            fates[typed_] = Fate::Acknowledged;
        } catch (const kit::DatabaseError& e) {
            refused = e.text();
            refusals.append(e.text());
            // A change refused while the clerk's values stay is not written; one that left the editing
            // state was.
            if (suppliers.isEditing()) {
                EXPECT_TRUE(e.text().contains(u"не записано"_s)) << e.text().toStdString();
                fates[typed_] = Fate::NotWritten;
            } else {
                fates[typed_] = Fate::Acknowledged;
            }
        }
        EXPECT_LT(waited.elapsed(), kBarMs) << "the clerk waited that long for the post";
        hear();
        return refused;
    }
    // Moves about, the last rows read from the server; the place the clerk had is kept.
    std::optional<QString> browse() {
        std::optional<QString> refused;
        try {
            suppliers.moveTo(4);
            suppliers.last();
            EXPECT_GE(suppliers.fieldByName(u"PID"_s).asFloat(), kSuppliers);
            suppliers.moveTo(4);
            EXPECT_EQ(suppliers.fieldByName(u"PID"_s).asFloat(), 5);
            EXPECT_EQ(suppliers.recNo(), 4);
        } catch (const kit::DatabaseError& e) {
            refused = e.text();
            refusals.append(e.text());
        }
        hear();
        return refused;
    }
    void hear() { remarks += kit::remarks::take(); }
    // What is typed is still there to post again.
    void expectKept() const {
        EXPECT_TRUE(suppliers.isEditing());
        EXPECT_EQ(suppliers.fieldByName(u"PName1"_s).asString(),
                  typed_ ? u"Клерк %1"_s.arg(typed_) : u"Правка"_s);
    }

    kit::TableCursor suppliers{nullptr, u"postavshik.DB"_s, data::kAlias};
    QStringList remarks, refusals;
    QHash<int, Fate> fates;  // by key; 0 the edit of the fifth supplier

private:
    int typed_ = 0;
};

// One case: its office, the relay in front of the primary when the case needs one, and its clerk.
struct Scene {
    explicit Scene(bool throughRelay) {
        office.pair().exec(office.pair().primary(), office.database(),
                           u"INSERT INTO postavshik (pid, pname1) SELECT n, 'Поставщик ' || n "
                           u"FROM generate_series(1, %1) AS n"_s.arg(kSuppliers));
        if (throughRelay) {
            // The primary only through the relay, then the standby.
            PgStandbyPair& pair = office.pair();
            relay.emplace(pair.socketPath(pair.primary()));
            kit::aliases::define(
                data::kAlias,
                u"postgresql:///%1?host=127.0.0.1,%2&port=%3,%4&user=%5"_s.arg(office.database(),
                                                                               pair.folder(pair.standby()))
                    .arg(relay->port())
                    .arg(pair.port())
                    .arg(PgStandbyPair::kClerk));
        }
        clerk.emplace();
    }
    PgStandbyPair& pair() { return office.pair(); }

    PairOffice office;
    std::optional<PgRelay> relay;
    std::optional<Clerk> clerk;
};

struct SwitchOver {
    const char* name;
    std::function<void(Scene&)> run;
    QStringList told;  // the remarks the clerk hears, in order, each by a part of its text
    bool throughRelay = false;
};

void PrintTo(const SwitchOver& s, std::ostream* os) { *os << s.name; }

const QString kOnStandby = u"работает с резервным сервером"_s;
const QString kWritesAgain = u"принимает изменения: программа снова их записывает"_s;
const QString kGoesOn = u"продолжает работу с сервером"_s;

// The primary dies while the program waits for the answer to a commit, which the standby has not
// received: its walreceiver is held first, and killed with the primary, so that what its socket held
// is gone.
void postLostWithThePrimary(Scene& s) {
    PgStandbyPair& pair = s.pair();
    const pid_t receiver = pair.walReceiver();
    ::kill(receiver, SIGSTOP);
    s.clerk->type(1004);
    {
        Meanwhile meanwhile([&] {
            pair.killPrimary();
            ::kill(receiver, SIGKILL);
            pair.waitUntilAccepting(pair.standby());
            pair.promote();
        });
        const auto refused = s.clerk->post();
        ASSERT_TRUE(refused) << "a commit the standby never had was acknowledged";
        EXPECT_TRUE(refused->contains(u"связь с сервером потеряна, изменение не записано"_s))
            << refused->toStdString();
    }
    s.clerk->expectKept();
    EXPECT_FALSE(s.clerk->post());
}

// The primary commits and the standby has the commit, and the primary dies before its answer
// reaches the program: the answer is held by the relay until the kill.
void postReachedTheStandby(Scene& s) {
    PgStandbyPair& pair = s.pair();
    const pid_t receiver = pair.walReceiver();
    ::kill(receiver, SIGSTOP);
    s.clerk->type(1003);
    Meanwhile meanwhile([&] {
        s.relay->pause(PgRelay::Way::ToClient);
        ::kill(receiver, SIGCONT);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (pair.exec(pair.standby(), s.office.database(), u"SELECT count(*) FROM postavshik WHERE pid = 1003"_s) !=
                   QList<QStringList>{{u"1"_s}} &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        pair.killPrimary();
        pair.promote();
        s.relay->cut();
    });
    EXPECT_FALSE(s.clerk->post()) << "a commit the new primary has was refused";
}

const SwitchOver kSwitchOvers[] = {
    {"KilledWhileBrowsing",
     [](Scene& s) {
         s.pair().killPrimary();
         EXPECT_FALSE(s.clerk->browse());
         EXPECT_FALSE(s.clerk->browse());
         s.pair().promote();
         s.clerk->type(1001);
         EXPECT_FALSE(s.clerk->post());
     },
     {kOnStandby, kWritesAgain}},
    {"KilledWhileEditing",
     [](Scene& s) {
         s.clerk->edit();
         s.pair().killPrimary();
         const auto refused = s.clerk->post();
         ASSERT_TRUE(refused);
         EXPECT_TRUE(refused->contains(u"резервный и только читает"_s)) << refused->toStdString();
         s.clerk->expectKept();
         s.pair().promote();
         EXPECT_FALSE(s.clerk->post());
     },
     {kOnStandby, kWritesAgain}},
    {"StandbyPromoted",
     [](Scene& s) {
         s.pair().killPrimary();
         s.pair().promote();
         s.clerk->type(1002);
         EXPECT_FALSE(s.clerk->post());
         EXPECT_FALSE(s.clerk->browse());
     },
     {kGoesOn}},
    {"PostInFlightReachedTheStandby", postReachedTheStandby, {kGoesOn, u"сервер его записал"_s}, true},
    {"PostInFlightLostWithThePrimary", postLostWithThePrimary, {kGoesOn}},
    {"OldPrimaryBackAsStandby",
     [](Scene& s) {
         PgStandbyPair& pair = s.pair();
         pair.killPrimary();
         pair.promote();
         s.clerk->type(1005);
         EXPECT_FALSE(s.clerk->post());
         pair.rejoinOldPrimary();
         s.clerk->type(1006);
         EXPECT_FALSE(s.clerk->post());
         // And back the other way.
         pair.killPrimary();
         pair.promote();
         s.clerk->type(1007);
         EXPECT_FALSE(s.clerk->post());
     },
     {kGoesOn, kGoesOn}},
    {"BothDownFor20Seconds",
     [](Scene& s) {
         s.clerk->type(1008);
         s.pair().stopBoth();
         const auto end = std::chrono::steady_clock::now() + 20s;
         while (std::chrono::steady_clock::now() < end) {
             const auto refused = s.clerk->post();
             ASSERT_TRUE(refused);
             EXPECT_TRUE(refused->contains(u"недоступен"_s)) << refused->toStdString();
             s.clerk->expectKept();
             std::this_thread::sleep_for(2s);
         }
         s.pair().startBoth();
         EXPECT_FALSE(s.clerk->post());
     },
     {}},
};

class SwitchOverCase : public ::testing::TestWithParam<SwitchOver> {};

TEST_P(SwitchOverCase, TheClerkIsToldOnceAndEveryAcknowledgedChangeIsStoredOnce) {
    const SwitchOver& c = GetParam();
    Scene scene(c.throughRelay);
    c.run(scene);
    Clerk& clerk = *scene.clerk;

    ASSERT_EQ(clerk.remarks.size(), c.told.size()) << clerk.remarks.join(u'\n').toStdString();
    for (qsizetype i = 0; i < c.told.size(); ++i)
        EXPECT_TRUE(clerk.remarks[i].contains(c.told[i])) << clerk.remarks[i].toStdString();
    for (const QString& refusal : clerk.refusals) EXPECT_FALSE(refusal.contains(u"kit_"_s)) << refusal.toStdString();

    // Counted where the office now is, as its administrator would.
    ASSERT_FALSE(clerk.fates.isEmpty());
    int appended = 0;
    for (auto it = clerk.fates.cbegin(); it != clerk.fates.cend(); ++it) {
        const bool acknowledged = it.value() == Fate::Acknowledged;
        const int stored = it.key() ? scene.office.count(u"postavshik"_s, u"pid = %1"_s.arg(it.key()))
                                    : scene.office.count(u"postavshik"_s, u"pid = 5 AND pname1 = 'Правка'"_s);
        EXPECT_EQ(stored, acknowledged ? 1 : 0) << "the change of key " << it.key();
        if (it.key() && acknowledged) ++appended;
    }
    EXPECT_EQ(scene.office.count(u"postavshik"_s, u"true"_s), kSuppliers + appended);
}

INSTANTIATE_TEST_SUITE_P(SwitchOvers, SwitchOverCase, ::testing::ValuesIn(kSwitchOvers),
                         [](const auto& info) { return std::string(info.param.name); });

// While the primary is away the standby serves what only reads: a query and a lookup in it, a
// report's moment of a table and of a query, and a query window that was open at the kill, whose
// result went with the primary, read on where the clerk left it.
TEST(SwitchOverReading, AStandbyServesQueriesLookupsAndReports) {
    Scene scene(false);
    const QStringList join{u"SELECT p.PID, p.PName1, count(t.TID) AS goods FROM postavshik p"_s,
                           u"LEFT JOIN Tovar t ON t.TPID = p.PID GROUP BY p.PID, p.PName1 ORDER BY p.PID"_s};
    kit::QueryCursor before(nullptr, data::kAlias);
    before.setSql(join);
    before.open();
    before.moveTo(9);
    scene.pair().killPrimary();

    before.moveTo(kSuppliers - 1);
    EXPECT_EQ(before.fieldByName(u"PID"_s).asFloat(), kSuppliers);
    before.moveTo(9);
    EXPECT_EQ(before.fieldByName(u"PName1"_s).asString(), u"Поставщик 10"_s);

    kit::QueryCursor after(nullptr, data::kAlias);
    after.setSql(join);
    after.open();
    EXPECT_EQ(after.recordCount(), kSuppliers);
    const auto found = after.lookup(u"PID"_s, 300, {u"PName1"_s, u"goods"_s});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(0).toString(), u"Поставщик 300"_s);
    EXPECT_EQ(found->value(1).toInt(), 0);

    for (const kit::DataSet* cursor : {static_cast<kit::DataSet*>(&scene.clerk->suppliers),
                                       static_cast<kit::DataSet*>(&after)}) {
        kit::Snapshot report(*cursor);
        ASSERT_EQ(report.count(), kSuppliers);
        const QList<QVariantList> last = report.rows(kSuppliers - 2, 2);
        ASSERT_EQ(last.size(), 2);
        EXPECT_EQ(last[1].value(report.columnIndex(u"PID"_s)).toInt(), kSuppliers);
    }
    scene.clerk->hear();
    EXPECT_EQ(scene.clerk->remarks.size(), 1) << scene.clerk->remarks.join(u'\n').toStdString();
}

}  // namespace

// A program that starts while the primary is away opens on the standby, told so once, shows the
// rows and refuses a post with its own message, the clerk's values kept; once the standby is
// promoted the same post is written.
TEST(SwitchOverReading, AProgramStartedOnTheStandbyReadsAndWritesOnceItIsPromoted) {
    PairOffice office(TempStore::Content::Demo);
    kit::Database::closeAll();
    office.pair().killPrimary();
    kit::remarks::take();

    kit::Database::byName(data::kAlias);
    const QStringList told = kit::remarks::take();
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].contains(kOnStandby)) << told[0].toStdString();
    Clerk clerk;
    EXPECT_GT(clerk.suppliers.recordCount(), 0);
    clerk.type(1009);
    const auto refused = clerk.post();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(u"резервный и только читает"_s)) << refused->toStdString();
    clerk.expectKept();

    office.pair().promote();
    EXPECT_FALSE(clerk.post());
    EXPECT_EQ(clerk.remarks.size(), 1) << clerk.remarks.join(u'\n').toStdString();
    EXPECT_EQ(office.count(u"postavshik"_s, u"pid = 1009"_s), 1);
}

// On the promoted standby the program listens again: another clerk's new supplier there brings an
// open window's cursor up to date by itself, as the server's news of it comes.
TEST(SwitchOverReading, TheNewPrimarysNewsOfAnotherClerksCommitComesByItself) {
    kit::ui::followOthersCommits();
    PairOffice office(TempStore::Content::Demo);
    QWidget window;
    auto& suppliers = *new kit::TableCursor(&window, u"postavshik.DB"_s, data::kAlias);
    suppliers.setIndexFieldNames(u"PID"_s);
    suppliers.open();
    window.show();
    office.pair().killPrimary();
    office.pair().promote();
    suppliers.resyncIfStale();  // the clerk's next look, on the new primary
    kit::remarks::take();
    const int before = suppliers.recordCount();

    office.pair().psql(office.pair().primary(), office.database(),
                       u"INSERT INTO postavshik (pid, pname1) VALUES (2000, 'Другой клерк')"_s);
    ASSERT_TRUE(broughtUpToDate(suppliers)) << "the new primary's announcement was not heard";
    EXPECT_EQ(suppliers.recordCount(), before + 1);
}

// A report's moment was taken on the primary, where it went with the session: a page beyond the
// rows read so far is refused in the clerk's words, naming nothing of the program's own, and the
// report made again reads.
TEST(SwitchOverReading, AReportOpenAcrossTheSwitchIsToldItsMomentWent) {
    Scene scene(false);
    constexpr int kRows = 10000;  // more than the moment reads at once
    scene.pair().exec(scene.pair().primary(), scene.office.database(),
                      u"INSERT INTO postavshik (pid, pname1) SELECT n, 'Поставщик ' || n "
                      u"FROM generate_series(%1, %2) AS n"_s.arg(kSuppliers + 1).arg(kRows));
    auto report = std::make_unique<kit::Snapshot>(scene.clerk->suppliers);
    ASSERT_EQ(report->count(), kRows);
    ASSERT_EQ(report->rows(0, 10).size(), 10);
    scene.pair().waitForReplay();
    scene.pair().killPrimary();
    scene.pair().promote();

    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            report->rows(kRows - 2, 2);
            ADD_FAILURE() << "rows of a moment that went were read";
        } catch (const kit::DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(u"откройте отчёт снова"_s)) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(u"kit_"_s)) << e.text().toStdString();
        }
    }
    report = std::make_unique<kit::Snapshot>(scene.clerk->suppliers);
    EXPECT_EQ(report->rows(kRows - 2, 2).size(), 2);
}
