// `tarvelo-db restore`: a backup put back into a data directory where a killed program left its
// log, so that no old journal is replayed onto it; refused while a program holds the office, and
// for a file that is no sound backup of the program's.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "ToolRun.h"
#include "kit/store/Database.h"
#include "kit/store/Statement.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

// The suppliers' numbers as the program reads them, through the store's own opening of the data.
QList<qlonglong> suppliersOf(const QString& directory) {
    QList<qlonglong> pids;
    auto db = kit::Database::open(directory, kit::OpenMode::Existing);
    auto rows = db->prepare(u"SELECT PID FROM postavshik ORDER BY PID"_s, kit::Rows::Many);
    while (rows->step()) pids.append(rows->value(0).toLongLong());
    return pids;
}

// What a program killed after its commits leaves: the data file and its log as they stood, the
// commits in the log alone.
QString killedWriterOf(TempStore& office, const QString& name) {
    office.exec(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        u"INSERT INTO postavshik (PID, PName1) SELECT 1000 + i, 'вторник' FROM n"_s);
    const QString folder = QDir::cleanPath(office.dir() + u"/../"_s + name);
    QDir().mkpath(folder);
    for (const QString& suffix : {u""_s, u"-wal"_s})
        EXPECT_TRUE(QFile::copy(office.dataFile() + suffix, folder + u"/tarvelo.sqlite"_s + suffix));
    office.closeConnection();
    return folder;
}

QString backupOf(TempStore& office, const QString& name) {
    const QString file = QDir::cleanPath(office.dir() + u"/../"_s + name);
    const ToolRun run = tarveloDb({u"backup"_s, office.dir(), file});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return file;
}

TEST(Restore, PutsTheBackupInPlaceAndNoOldJournalMeetsIt) {
    const struct {
        const char* name;
        bool sameHistory;
    } cases[] = {{"monday's backup of the same office", true}, {"a backup of another office", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempStore office, other(TempStore::Content::Empty);  // the demo set: ten suppliers
        other.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (7, 'чужой'), (8, 'чужой')"_s);
        other.closeConnection();
        const QList<qlonglong> monday = suppliersOf(office.dir());
        const QString backup =
            c.sameHistory ? backupOf(office, u"monday.sqlite"_s) : backupOf(other, u"other.sqlite"_s);
        const QByteArray backupBytes = digest(backup);
        const QString killed = killedWriterOf(office, u"killed"_s);
        ASSERT_EQ(suppliersOf(killed).size(), 310);

        const ToolRun run = tarveloDb({u"restore"_s, backup, killed});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QStringList files = listing(killed);
        EXPECT_EQ(suppliersOf(killed), c.sameHistory ? monday : (QList<qlonglong>{7, 8}));
        const ToolRun check = tarveloDb({u"check"_s, killed});
        EXPECT_EQ(check.status, 0) << check.out.toStdString();
        EXPECT_EQ(digest(backup), backupBytes);  // the backup stays a backup

        // The replaced file is kept aside with Tuesday's commits in it, its log ended into it.
        ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
        EXPECT_TRUE(files[1].startsWith(u"tarvelo.sqlite.before-restore-"_s)) << files[1].toStdString();
        EXPECT_TRUE(run.out.contains(u"Прежний файл сохранён как %1/%2"_s.arg(killed, files[1])))
            << run.out.toStdString();
        const QString aside = QDir::cleanPath(killed + u"/../aside"_s);
        QDir().mkpath(aside);
        ASSERT_TRUE(QFile::copy(killed + u'/' + files[1], aside + u"/tarvelo.sqlite"_s));
        EXPECT_EQ(suppliersOf(aside).size(), 310);
    }
}

TEST(Restore, IsRefusedWhileAProgramHoldsTheOffice) {
    TempStore office;
    const QString backup = backupOf(office, u"copy.sqlite"_s);
    ASSERT_EQ(office.count(u"postavshik"_s), 10);  // the check's connection holds the file as a program does
    const QByteArray before = digest(office.dataFile());
    const QStringList files = listing(office.dir());
    const ToolRun run = tarveloDb({u"restore"_s, backup, office.dir()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(u"работают программы (1)"_s)) << run.err.toStdString();
    EXPECT_EQ(digest(office.dataFile()), before);
    EXPECT_EQ(listing(office.dir()), files);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(Restore, RefusesWhatIsNoSoundBackupOfTheProgramsAndChangesNothing) {
    TempStore office;
    office.closeConnection();
    const QString work = QDir::cleanPath(office.dir() + u"/.."_s);
    const QString good = backupOf(office, u"good.sqlite"_s);
    const struct {
        const char* name;
        std::function<QString()> make;
        QString said;
    } cases[] = {
        {"a text file",
         [&] {
             writeFile(work + u"/text.sqlite"_s, "PID,PName1\r\n1,text\r\n");
             return work + u"/text.sqlite"_s;
         },
         u"не является базой данных"_s},
        {"a cut-off copy",
         [&] {
             writeFile(work + u"/cut.sqlite"_s, contents(good).left(40960));
             return work + u"/cut.sqlite"_s;
         },
         u"повреждён"_s},
        {"another program's database",
         [&] {
             const QString path = work + u"/notes.sqlite"_s;
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(path).constData(), &db);
             sqlite3_exec(db, "CREATE TABLE notes (text TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             return path;
         },
         u"нет таблицы postavshik"_s},
        {"a database with its log beside it",
         [&] {
             writeFile(good + u"-wal"_s, "");
             return good;
         },
         u"лежит журнал"_s},
        {"the data file itself", [&] { return office.dataFile(); }, u"это сам файл базы данных"_s},
    };
    const QByteArray before = digest(office.dataFile());
    const QStringList files = listing(office.dir());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = tarveloDb({u"restore"_s, c.make(), office.dir()});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_EQ(digest(office.dataFile()), before);
        EXPECT_EQ(listing(office.dir()), files);
    }
    const ToolRun server = tarveloDb({u"restore"_s, good, u"postgresql://clerk@server/office"_s});
    EXPECT_EQ(server.status, 2);
    EXPECT_TRUE(server.err.contains(u"tarvelo-db copy КАТАЛОГ postgresql://clerk@server/office"_s))
        << server.err.toStdString();
}

}  // namespace
