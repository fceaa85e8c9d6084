// Start-up with a store that cannot be used: one message naming the cause, status 1, no window
// shown, and a data file that is not the program's database left byte for byte as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>

#include "kit/store/Aliases.h"
#include "kit/store/Connection.h"
#include "kit/store/Engine.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempStore.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

void overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(at);
    f.write(bytes);
}

// Another program's connection, held from breaking the store to mending it.
std::unique_ptr<kit::Connection>& locker() {
    static std::unique_ptr<kit::Connection> connection;
    return connection;
}

struct StartupFailure {
    const char* name;
    std::function<void(TempStore&)> breakIt;
    QString text;
    std::function<void(TempStore&)> mendIt = {};  // undoes what outlives the run
};

void PrintTo(const StartupFailure& c, std::ostream* os) { *os << c.name; }

// Read by a process of its own: a descriptor of this process closed on the file would drop the
// locks of every connection the process holds to it.
QByteArray digest(const QString& path) {
    QProcess sum;
    sum.start(u"sha256sum"_s, {path});
    sum.waitForFinished(10000);
    return sum.readAllStandardOutput().split(' ').value(0);
}

class Startup : public ::testing::TestWithParam<StartupFailure> {};

TEST_P(Startup, EndsWithOneMessageAndStatusOneBeforeAnyWindowShows) {
    TempStore store;
    GetParam().breakIt(store);
    const QByteArray before = digest(store.dataFile()), log = digest(store.dataFile() + u"-wal"_s);
    const QStringList entries = QDir(store.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QString said = expectStartupRefused(GetParam().text);
    // Where the alias leads to no office, the message says how to choose one; elsewhere the
    // office is there and the cause is another.
    const bool noOffice = GetParam().text.contains(u"не определён"_s) || GetParam().text.contains(u"не существует"_s) ||
                          GetParam().text.contains(u"нет файла базы данных"_s);
    EXPECT_EQ(said.endsWith(u"\n\nВыберите офис или создайте новый: команда «tarvelo --choose-office» или пункт "
                            u"«Выбрать офис…» значка программы в меню."_s),
              noOffice)
        << said.toStdString();
    // Nothing was created or converted: the file and its log are as they were, and nothing
    // appeared beside them.
    EXPECT_EQ(digest(store.dataFile()), before);
    EXPECT_EQ(digest(store.dataFile() + u"-wal"_s), log);
    EXPECT_EQ(QDir(store.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
    if (GetParam().mendIt) GetParam().mendIt(store);
}

// Another program's database in place of the program's file, made by the engine's own shell.
void anotherProgramsDatabase(TempStore& s, const QString& sql) {
    ASSERT_TRUE(QFile::remove(s.dataFile()));
    ASSERT_EQ(QProcess::execute(u"sqlite3"_s, {s.dataFile(), sql}), 0);
}

// A clerk's program killed with a save in the log, then its file gone, and what takes its place.
std::function<void(TempStore&)> killedClerksLog(TempStore::InItsPlace then) {
    return [then](TempStore& s) {
        s.killWriterAfter(u"INSERT INTO postavshik (PID, PName1) VALUES (777, 'Последний')"_s);
        s.removeDataFile(then);
    };
}

const StartupFailure kFailures[] = {
    {"AliasUndefined", [](TempStore& s) { qputenv("TARVELO_ENGINE_CONFIG", (s.dir() + u"/../other.ini"_s).toUtf8()); },
     u"Псевдоним TARVELO не определён"_s},
    {"DirectoryMissing", [](TempStore& s) { kit::aliases::define(u"TARVELO"_s, s.dir() + u"/gone"_s); },
     u"/gone псевдонима TARVELO не существует"_s},
    {"DatabaseFileMissing",
     [](TempStore& s) {
         QDir().mkpath(s.dir() + u"/empty"_s);
         kit::aliases::define(u"tarvelo"_s, s.dir() + u"/empty"_s);
     },
     u"нет файла базы данных tarvelo.sqlite"_s},
    {"ZeroLengthFile", [](TempStore& s) { QFile(s.dataFile()).resize(0); }, u"пуст: это не база данных"_s},
    {"ForeignFile",
     [](TempStore& s) {
         QFile f(s.dataFile());
         f.open(QIODevice::WriteOnly | QIODevice::Truncate);
         f.write("PK\3\4 a spreadsheet, say, saved under the wrong name");
     },
     u"не является базой данных этой программы"_s},
    {"AnotherProgramsDatabaseWithTablesOfTheSameNames",
     [](TempStore& s) {
         anotherProgramsDatabase(s,
                                 u"CREATE TABLE postavshik (id INTEGER PRIMARY KEY, name TEXT); "
                                 u"CREATE TABLE Tovar (id INTEGER PRIMARY KEY, title TEXT)"_s);
     },
     u"В таблице postavshik базы данных каталога"_s},
    {"AnotherProgramsDatabaseInItsLogMode",
     [](TempStore& s) { anotherProgramsDatabase(s, u"PRAGMA journal_mode = WAL; CREATE TABLE notes (said TEXT)"_s); },
     u"нет ни одной таблицы этой программы"_s},
    {"TheLogOfARemovedFile", killedClerksLog(TempStore::InItsPlace::Nothing),
     u"нет файла базы данных tarvelo.sqlite, но есть его журнал (tarvelo.sqlite-wal, tarvelo.sqlite-shm)"_s},
    {"TheLogOfARemovedFileAndAnotherFilePutThere", killedClerksLog(TempStore::InItsPlace::AnotherOffice),
     u"записанный раньше, чем появился этот файл"_s},
    {"TruncatedFile", [](TempStore& s) { QFile(s.dataFile()).resize(3000); }, u"повреждён"_s},
    {"DamagedSchemaPage", [](TempStore& s) { overwrite(s.dataFile(), 100, QByteArray(3000, '\xff')); }, u"повреждён"_s},
    {"TableOfTheFirstQueryMissing", [](TempStore& s) { s.exec(u"DROP TABLE Tovar"_s); },
     u"Таблица Tovar не найдена в базе данных каталога"_s},
    {"TableOfALaterWindowMissing", [](TempStore& s) { s.exec(u"DROP TABLE pokupatel"_s); },
     u"Таблица pokupatel не найдена в базе данных каталога"_s},
    // Rebuilt by hand as the engine's shell does it: money that would be rounded to a tenth.
    {"AColumnChangedByHand",
     [](TempStore& s) {
         for (const QString& statement :
              {u"ALTER TABLE Tovar RENAME COLUMN TCena TO TCenaWas"_s,
               u"ALTER TABLE Tovar ADD COLUMN TCena NUMERIC(14,1)"_s, u"UPDATE Tovar SET TCena = TCenaWas"_s,
               u"ALTER TABLE Tovar DROP COLUMN TCenaWas"_s})
             s.exec(statement);
     },
     u"не такая, какой её делает программа: поле TCena имеет тип NUMERIC(14,1), а нужен CURRENCY"_s},
    {"ReadOnlyDirectory", [](TempStore& s) { makeReadOnly(s.dir()); }, u"открыт только для чтения"_s,
     [](TempStore& s) { makeWritable(s.dir()); }},
    {"LockedFile",
     [](TempStore& s) {
         // Another program holds the file in its exclusive mode.
         locker() = kit::engine().connect(s.dir(), {}, kit::OpenMode::Existing);
         locker()->startWriting();
         for (const QString& statement :
              {u"PRAGMA locking_mode = EXCLUSIVE"_s, u"BEGIN EXCLUSIVE"_s, u"UPDATE postavshik SET PTel = PTel"_s})
             locker()->prepare(statement, kit::Rows::Few)->step();
     },
     u"занята другой программой"_s, [](TempStore&) { locker().reset(); }},
    {"ConfigurationUnreadable",
     [](TempStore& s) {
         QFile f(s.configPath());
         f.open(QIODevice::WriteOnly | QIODevice::Truncate);
         f.write(
             "\x7f"
             "ELF\2\1\1\0\0\0 a program, not a configuration");
     },
     u"не удалось прочитать"_s},
    {"ConfigurationIsAPipe",
     [](TempStore& s) {
         QFile::remove(s.configPath());
         ASSERT_EQ(::mkfifo(QFile::encodeName(s.configPath()).constData(), 0600), 0);
     },
     u"это не обычный файл"_s},
};

INSTANTIATE_TEST_SUITE_P(Failures, Startup, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
