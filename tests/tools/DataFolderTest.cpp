// What the admin tool finds in a data directory before it touches anything there: another program's
// database is refused and left byte for byte as it was; a log whose file is gone or is another file
// is never put into a file; and on storage that cannot be written the reading commands still read.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>

#include "ToolRun.h"
#include "data/Store.h"
#include "support/ReadOnlyFolder.h"
#include "support/SmallDisk.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

// Every entry of a folder with a digest of what it holds; of a log's index only its name, as that is
// memory the engine's readers share and write.
QStringList contentsOf(const QString& dir) {
    QStringList found;
    for (const QFileInfo& f :
         QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        const QByteArray digest = QCryptographicHash::hash(contents(f.filePath()), QCryptographicHash::Sha256);
        found.append(f.fileName().endsWith(u"-shm"_s) ? f.fileName()
                                                      : f.fileName() + u' ' + QString::fromLatin1(digest.toHex()));
    }
    return found;
}

void shell(const QString& file, const QString& sql) {
    QProcess sqlite;
    sqlite.start(u"sqlite3"_s, {file, sql});
    ASSERT_TRUE(sqlite.waitForFinished(20000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
}

// Another program's databases where the program's file would be: one with tables of the same names
// and fields of its own, in the engine's default journal; one with other tables, in its log mode.
const QString kSameNames =
    u"CREATE TABLE postavshik (id INTEGER PRIMARY KEY, name TEXT); CREATE TABLE Tovar (id INTEGER PRIMARY KEY, "
    u"title TEXT); INSERT INTO Tovar VALUES (1, 'bolts')"_s;
const QString kOtherTables =
    u"PRAGMA journal_mode = WAL; CREATE TABLE notes (said TEXT); INSERT INTO notes VALUES ('hi')"_s;

struct Foreign {
    const char* name;
    QString made;
    QStringList args;  // DIR stands for the foreign file's folder, OFFICE for a good office's
    QString said;
};

void PrintTo(const Foreign& c, std::ostream* os) { *os << c.name; }

const Foreign kForeign[] = {
    {"ExportOfSameNamedTables", kSameNames, {u"export"_s, u"DIR"_s, u"postavshik"_s}, u"нет поля PID"_s},
    {"ExportOfOtherTables", kOtherTables, {u"export"_s, u"DIR"_s, u"postavshik"_s}, u"нет ни одной таблицы"_s},
    {"CreateOverSameNamedTables", kSameNames, {u"create"_s, u"DIR"_s}, u"уже есть таблицы: postavshik, Tovar"_s},
    {"CreateOverOtherTables", kOtherTables, {u"create"_s, u"DIR"_s}, u"база данных другой программы"_s},
    {"CopyFromSameNamedTables", kSameNames, {u"copy"_s, u"DIR"_s, u"OFFICE/new"_s}, u"нет поля PID"_s},
    {"CopyOntoSameNamedTables", kSameNames, {u"copy"_s, u"OFFICE"_s, u"DIR"_s}, u"уже есть таблицы"_s},
    {"CopyOntoOtherTables", kOtherTables, {u"copy"_s, u"OFFICE"_s, u"DIR"_s}, u"база данных другой программы"_s},
};

class AnotherProgramsFile : public ::testing::TestWithParam<Foreign> {};

TEST_P(AnotherProgramsFile, IsRefusedAndLeftByteForByte) {
    TempStore office;
    QTemporaryDir work;
    const QString dir = work.filePath(u"other"_s);
    ASSERT_TRUE(QDir().mkpath(dir));
    shell(QDir(dir).filePath(data::kDatabaseFile), GetParam().made);
    const QStringList before = contentsOf(dir);
    QStringList args = GetParam().args;
    for (QString& a : args) a.replace(u"OFFICE"_s, office.dir()).replace(u"DIR"_s, dir);

    const ToolRun run = tarveloDb(args);
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(GetParam().said)) << run.err.toStdString();
    EXPECT_EQ(contentsOf(dir), before);
    EXPECT_FALSE(QFileInfo::exists(office.dir() + u"/new"_s)) << "a copy was begun";
}

INSTANTIATE_TEST_SUITE_P(, AnotherProgramsFile, ::testing::ValuesIn(kForeign),
                         [](const auto& info) { return std::string(info.param.name); });

const QString kKilledClerksSave = u"INSERT INTO postavshik (PID, PName1) VALUES (777, 'Последний')"_s;

// A clerk's program killed with a save in the log; then the file goes, or another takes its place.
using Then = TempStore::InItsPlace;

struct Leftover {
    const char* name;
    Then then;
    QStringList args;  // DIR stands for the data directory, OFFICE for a good office's
    QString said;
};

void PrintTo(const Leftover& c, std::ostream* os) { *os << c.name; }

const QString kRemoved = u"есть его журнал"_s, kAnother = u"записанный раньше, чем появился этот файл"_s;

const Leftover kLeftovers[] = {
    {"CreateWhereTheFileWasRemoved", Then::Nothing, {u"create"_s, u"DIR"_s}, kRemoved},
    {"CopyWhereTheFileWasRemoved", Then::Nothing, {u"copy"_s, u"OFFICE"_s, u"DIR"_s}, kRemoved},
    {"CheckWhereTheFileWasRemoved", Then::Nothing, {u"check"_s, u"DIR"_s}, kRemoved},
    {"CreateOverAFilePutThere", Then::AnotherOffice, {u"create"_s, u"DIR"_s}, kAnother},
    {"CopyOntoAFilePutThere", Then::AnotherOffice, {u"copy"_s, u"OFFICE"_s, u"DIR"_s}, kAnother},
    {"ExportOfAFilePutThere", Then::AnotherOffice, {u"export"_s, u"DIR"_s, u"postavshik"_s}, kAnother},
    {"CheckOfAFilePutThere", Then::AnotherOffice, {u"check"_s, u"DIR"_s}, kAnother},
    {"BackupOfAFilePutThere", Then::AnotherOffice, {u"backup"_s, u"DIR"_s, u"OFFICE/copy.sqlite"_s}, kAnother},
};

class JournalsWithoutTheirFile : public ::testing::TestWithParam<Leftover> {};

TEST_P(JournalsWithoutTheirFile, AreNeverPutIntoAFileAndTheFolderStaysAsItWas) {
    TempStore store, office;
    store.killWriterAfter(kKilledClerksSave);
    ASSERT_GT(QFileInfo(store.dataFile() + u"-wal"_s).size(), 32) << "the killed writer left no log";
    store.removeDataFile(GetParam().then);
    if (HasFatalFailure()) return;
    const QStringList before = contentsOf(store.dir());
    QStringList args = GetParam().args;
    for (QString& a : args) a.replace(u"OFFICE"_s, office.dir()).replace(u"DIR"_s, store.dir());

    const ToolRun run = tarveloDb(args);
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(GetParam().said)) << run.err.toStdString();
    EXPECT_EQ(contentsOf(store.dir()), before);
    EXPECT_FALSE(QFileInfo::exists(office.dir() + u"/copy.sqlite"_s));
}

INSTANTIATE_TEST_SUITE_P(, JournalsWithoutTheirFile, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.name); });

// The file's own log, left by a killed clerk, is the file's: its save is read, not refused.
TEST(JournalsWithTheirFile, AreReadAsTheFilesOwn) {
    TempStore store;
    store.killWriterAfter(kKilledClerksSave);
    const ToolRun run = tarveloDb({u"export"_s, store.dir(), u"postavshik"_s});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(u"777,Последний"_s)) << run.out.toStdString();
}

// A data directory on storage that cannot be written: a backup kept on read-only media is checked,
// copied and read, and nothing appears beside it.
struct Storage {
    const char* name;
    std::function<void(TempStore&)> leave;  // what a clerk's program left beside the file
    QString refused;                        // said by every command; none when each reads
    QString exported;                       // in the suppliers' export
};

void PrintTo(const Storage& c, std::ostream* os) { *os << c.name; }

const Storage kStorage[] = {
    {"AFileAlone", [](TempStore&) {}, {}, u"1,Кузнецов,Андрей"_s},
    {"AKilledClerksLogAndIndex",
     [](TempStore& s) { s.killWriterAfter(u"INSERT INTO postavshik (PID, PName1) VALUES (777, 'Последний')"_s); },
     {},
     u"777,Последний"_s},
    {"AKilledClerksLogWithoutItsIndex",
     [](TempStore& s) {
         s.killWriterAfter(kKilledClerksSave);
         QFile::remove(s.dataFile() + u"-shm"_s);
     },
     u"без записи в каталог журнал не прочитать"_s,
     {}},
};

class ReadOnlyStorage : public ::testing::TestWithParam<Storage> {};

TEST_P(ReadOnlyStorage, ReadingCommandsRead) {
    TempStore store;
    GetParam().leave(store);
    store.closeConnection();
    QTemporaryDir elsewhere;
    const QStringList before = contentsOf(store.dir());
    makeReadOnly(store.dir());
    const auto writable = qScopeGuard([&] { makeWritable(store.dir()); });

    const QList<QStringList> commands = {
        {u"check"_s, store.dir()},
        {u"backup"_s, store.dir(), elsewhere.filePath(u"copy.sqlite"_s)},
        {u"export"_s, store.dir(), u"postavshik"_s},
        {u"copy"_s, store.dir(), elsewhere.filePath(u"office"_s)},
    };
    const bool reads = GetParam().refused.isEmpty();
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.first().toStdString());
        const ToolRun run = tarveloDb(command);
        EXPECT_EQ(run.status, reads ? 0 : 1) << run.err.toStdString();
        if (!reads) {
            EXPECT_TRUE(run.err.contains(GetParam().refused)) << run.err.toStdString();
        }
    }
    if (reads) {
        const QString exported = tarveloDb({u"export"_s, store.dir(), u"postavshik"_s}).out;
        EXPECT_TRUE(exported.contains(GetParam().exported)) << exported.toStdString();
        EXPECT_EQ(tarveloDb({u"export"_s, elsewhere.filePath(u"office"_s), u"postavshik"_s}).out, exported);
    }
    EXPECT_EQ(contentsOf(store.dir()), before);
}

INSTANTIATE_TEST_SUITE_P(, ReadOnlyStorage, ::testing::ValuesIn(kStorage),
                         [](const auto& info) { return std::string(info.param.name); });

// A command that writes onto a full disk says so in Russian, never in the engine's or the system's
// English, and leaves the office it read as it was.
struct FullDisk {
    const char* name;
    QStringList args;  // DIR stands for the office, DISK for a folder of a small disk
};

void PrintTo(const FullDisk& c, std::ostream* os) { *os << c.name; }

const FullDisk kFullDisks[] = {
    {"Backup", {u"backup"_s, u"DIR"_s, u"DISK/copy.sqlite"_s}},
    {"ExportToAFile", {u"export"_s, u"DIR"_s, u"postavshik"_s, u"DISK/suppliers.csv"_s}},
    {"Copy", {u"copy"_s, u"DIR"_s, u"DISK/office"_s}},
    {"Create", {u"create"_s, u"DISK/office"_s, u"--demo"_s}},
};

class OntoAFullDisk : public ::testing::TestWithParam<FullDisk> {};

TEST_P(OntoAFullDisk, ACommandSaysSoInRussian) {
    TempStore store;
    store.exec(
        u"WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 400) INSERT INTO postavshik "
        u"(PID, PName1, PAdress) SELECT i, 'Поставщик', 'ул. Длинная, д. ' || i FROM n"_s);
    store.closeConnection();
    const QByteArray before = contents(store.dataFile());
    QTemporaryDir work;
    const QString disk = work.filePath(u"disk"_s);
    ASSERT_TRUE(QDir().mkpath(disk));
    QStringList args = GetParam().args;
    for (QString& a : args) a.replace(u"DIR"_s, store.dir()).replace(u"DISK"_s, disk);
    const ToolRun run = tarveloDb(args, {}, onASmallDisk(disk, u"8k"_s));
    if (run.status == kNoSmallDisk) GTEST_SKIP() << "no small disk can be mounted here";
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"нет места на диске"_s)) << run.err.toStdString();
    for (const QString& english : {u"disk is full"_s, u"No space"_s, u"Unknown error"_s, u"I/O error"_s})
        EXPECT_FALSE(run.err.contains(english)) << run.err.toStdString();
    EXPECT_EQ(contents(store.dataFile()), before);
}

INSTANTIATE_TEST_SUITE_P(, OntoAFullDisk, ::testing::ValuesIn(kFullDisks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
