// The admin tool leaves nothing behind: an interrupted command removes what it wrote under a
// temporary name and ends by its signal, a killed one's files go with the next command in that
// folder, a target the engine would take for a database or its journal is refused, and a refused
// command leaves the data file byte for byte as it was.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "ToolRun.h"
#include "XSession.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An office large enough that each command takes many steps.
class LargeOffice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new TempStore(TempStore::Content::Empty);
        store_->exec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
            u"INSERT INTO postavshik (PID, PName1, PAdress) SELECT i, 'Поставщик ' || i, "
            u"'ул. Складская, дом ' || i FROM n"_s);
        store_->closeConnection();
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }

    // The tool running a command, once it shows that its work has begun.
    static std::unique_ptr<e2e::Process> started(const QStringList& args) {
        std::vector<std::string> arguments;
        for (const QString& a : args) arguments.push_back(a.toStdString());
        auto tool = std::make_unique<e2e::Process>(TARVELO_DB, arguments);
        for (int i = 0; i < 2000 && tool->running() && tool->stderrText().find(" из ") == std::string::npos; ++i)
            std::this_thread::sleep_for(5ms);
        return tool;
    }

    QString folder(const QString& name) {
        const QString path = QDir::cleanPath(store_->dir() + u"/../"_s + name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

    static TempStore* store_;
};

TempStore* LargeOffice::store_ = nullptr;

TEST_F(LargeOffice, AnInterruptedCommandRemovesItsFilesAndEndsByItsSignal) {
    const QString out = folder(u"out"_s);
    const struct {
        const char* what;
        QStringList args;
    } commands[] = {
        {"backup", {u"backup"_s, store_->dir(), out + u"/copy.sqlite"_s}},
        {"export", {u"export"_s, store_->dir(), u"postavshik"_s, out + u"/suppliers.csv"_s}},
        {"copy", {u"copy"_s, store_->dir(), out}},
    };
    for (const auto& c : commands) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(c.what) + " " + strsignal(signal));
            auto tool = started(c.args);
            ASSERT_TRUE(tool->running()) << "the command ended before it could be interrupted: " << tool->stderrText();
            ::kill(tool->pid(), signal);
            EXPECT_EQ(tool->waitExit(30s), std::optional<int>(128 + signal)) << tool->stderrText();
            EXPECT_EQ(listing(out), QStringList());
        }
    }
}

TEST_F(LargeOffice, AKilledCommandsFilesGoWithTheNextCommandInThatFolderWhileARunningOnesStay) {
    const QString out = folder(u"killed"_s);
    auto paused = started({u"export"_s, store_->dir(), u"postavshik"_s, out + u"/paused.csv"_s});
    ASSERT_TRUE(paused->running()) << paused->stderrText();
    ::kill(paused->pid(), SIGSTOP);
    const QString pausedFile = u"paused.csv.%1.tmp"_s.arg(paused->pid());
    ASSERT_EQ(listing(out), QStringList{pausedFile});

    auto killed = started({u"backup"_s, store_->dir(), out + u"/killed.sqlite"_s});
    ASSERT_TRUE(killed->running()) << killed->stderrText();
    killed->kill();
    QStringList left = listing(out);
    left.removeOne(pausedFile);
    ASSERT_FALSE(left.isEmpty()) << "a killed backup left nothing to find";

    const ToolRun next = tarveloDb({u"export"_s, store_->dir(), u"Tovar"_s, out + u"/goods.csv"_s});
    ::kill(paused->pid(), SIGCONT);
    paused->kill();
    ASSERT_EQ(next.status, 0) << next.err.toStdString();
    for (const QString& file : left)
        EXPECT_TRUE(next.err.contains(u"удалён файл %1/%2, оставшийся от прерванной команды"_s.arg(out, file)))
            << next.err.toStdString();
    EXPECT_EQ(listing(out), (QStringList{u"goods.csv"_s, pausedFile}));
}

// A database's journal is named after it; a file written under such a name would be replayed onto
// the database or deleted by the next program that opens it.
TEST(LeavesNothingBehind, ATargetTheEngineWouldTakeForADatabaseOrItsJournalIsRefused) {
    TempStore store;  // the demo set
    store.closeConnection();
    const QString data = store.dir(), out = QDir(data).filePath(u"../out"_s);
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(QFile::link(store.dataFile(), out + u"/link.sqlite"_s));
    ASSERT_TRUE(QFile::link(data, out + u"/data-link"_s));
    ASSERT_EQ(::link(QFile::encodeName(store.dataFile()).constData(), QFile::encodeName(out + u"/hard.sqlite"_s)), 0);
    QFile(out + u"/old.sqlite-wal"_s).open(QIODevice::WriteOnly);
    const struct {
        QStringList args;
        QString said;
    } cases[] = {
        {{u"export"_s, data, u"Tovar"_s, data + u"/tarvelo.sqlite-journal"_s}, u"имя журнала базы данных"_s},
        {{u"export"_s, data, u"Tovar"_s, out + u"/data-link/tarvelo.sqlite-wal"_s}, u"имя журнала базы данных"_s},
        {{u"backup"_s, data, out + u"/copy.sqlite-shm"_s}, u"имя журнала базы данных"_s},
        {{u"backup"_s, data, out + u"/old.sqlite"_s}, u"лежит журнал базы данных"_s},
        {{u"backup"_s, data, store.dataFile()}, u"уже есть"_s},
        {{u"backup"_s, data, out + u"/link.sqlite"_s}, u"уже есть"_s},
        {{u"export"_s, data, u"Tovar"_s, out + u"/hard.sqlite"_s, u"--excel"_s}, u"уже есть"_s},
    };
    const QByteArray before = digest(store.dataFile());
    const QStringList dataListing = listing(data), outListing = listing(out);
    for (const auto& c : cases) {
        const ToolRun run = tarveloDb(c.args);
        EXPECT_EQ(run.status, 1) << c.args.join(u' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
    }
    EXPECT_EQ(digest(store.dataFile()), before);
    EXPECT_EQ(listing(data), dataListing);
    EXPECT_EQ(listing(out), outListing);
    EXPECT_EQ(tarveloDb({u"check"_s, data}).status, 0);
}

// A file in the rollback journal's mode, as an older program or the engine's shell may leave it,
// which the store would switch to WAL as it opened it.
void useRollbackJournal(const QString& dataFile) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(LeavesNothingBehind, ARefusedCommandLeavesTheFileByteForByte) {
    TempStore store, other;  // the demo set, twice
    store.closeConnection();
    other.closeConnection();
    useRollbackJournal(store.dataFile());
    const QByteArray before = digest(store.dataFile());
    const QStringList dataListing = listing(store.dir());
    const QStringList cases[] = {
        {u"create"_s, store.dir()},
        {u"create"_s, store.dir(), u"--demo"_s},
        {u"copy"_s, other.dir(), store.dir()},
    };
    for (const QStringList& args : cases) {
        const ToolRun run = tarveloDb(args);
        EXPECT_EQ(run.status, 1) << args.join(u' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(u"Ничего не изменено."_s)) << run.err.toStdString();
        EXPECT_EQ(digest(store.dataFile()), before) << args.join(u' ').toStdString();
        EXPECT_EQ(listing(store.dir()), dataListing) << args.join(u' ').toStdString();
    }
}

// A copy that fails half-way, here on the last table's record that the target refuses, leaves no
// data file where it was to go, so that the next copy there is not refused.
TEST(LeavesNothingBehind, AFailedCopyLeavesNothingUnderItsName) {
    TempStore broken, target(TempStore::Content::None);
    broken.exec(u"PRAGMA ignore_check_constraints = ON"_s);
    broken.exec(u"UPDATE pokupatel SET PokEMail = replace(hex(zeroblob(60)), '00', 'xx') WHERE rowid = 1"_s);
    broken.closeConnection();
    const ToolRun failed = tarveloDb({u"copy"_s, broken.dir(), target.dir()});
    EXPECT_EQ(failed.status, 1) << failed.out.toStdString();
    EXPECT_EQ(listing(target.dir()), QStringList());
    TempStore good;
    good.closeConnection();
    const ToolRun next = tarveloDb({u"copy"_s, good.dir(), target.dir()});
    EXPECT_EQ(next.status, 0) << next.err.toStdString();
    EXPECT_EQ(listing(target.dir()), QStringList{u"tarvelo.sqlite"_s});
}

// A create whose writes fail on the way, here at a file size the process may not pass, leaves no data
// file where it was to go, so that the next create there is not refused.
TEST(LeavesNothingBehind, AFailedCreateLeavesNothingUnderItsName) {
    QTemporaryDir work;
    const QString office = work.filePath(u"office"_s);
    const ToolRun failed = tarveloDb({u"create"_s, office, u"--demo"_s}, {}, [] {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
        const rlimit small{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    EXPECT_EQ(failed.status, 1) << failed.out.toStdString();
    EXPECT_FALSE(failed.err.contains(u".tarvelo-"_s))
        << "the message names the folder aside: " << failed.err.toStdString();
    EXPECT_EQ(listing(office), QStringList());
    const ToolRun next = tarveloDb({u"create"_s, office, u"--demo"_s});
    EXPECT_EQ(next.status, 0) << next.err.toStdString();
    EXPECT_EQ(listing(office), QStringList{u"tarvelo.sqlite"_s});
}

}  // namespace
