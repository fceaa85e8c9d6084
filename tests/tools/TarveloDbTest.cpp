// The admin tool: creating a database, refusing to touch existing tables, aliases, files it never
// replaces, exit statuses.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ToolRun.h"
#include "kit/store/Aliases.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

// The invoice count is taken before the refused run and again after it, so rows lost or added in
// Nakladnaya would show. The comparison sees that table's row count only, not the contents of the
// rows.
TEST(TarveloDb, CreateRefusesWhereTheTablesExistAndChangesNothing) {
    TempStore store;  // the demo set
    const int invoices = store.count(u"Nakladnaya"_s);
    const ToolRun run = tarveloDb({u"create"_s, store.dir()});
    EXPECT_EQ(run.status, 1);
    // The names are matched as one string, so their order in the message is part of what is
    // tested.
    EXPECT_TRUE(run.err.contains(u"уже есть таблицы: postavshik, Tovar, Sklad, Nakladnaya, pokupatel"_s))
        << run.err.toStdString();
    EXPECT_EQ(store.count(u"Nakladnaya"_s), invoices);
}

// Each condition below needs at least one matching row in the demo set, so a change to that set
// that drops one of these awkward cases fails here.
TEST(TarveloDb, CreatesTheDemoSetWithTheRowsTheWindowsMustHandle) {
    TempStore store(TempStore::Content::None);
    const ToolRun run = tarveloDb({u"create"_s, store.dir(), u"--demo"_s});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Goods whose TPID matches no supplier. In SQL, NOT IN is never true once the subquery yields
    // a NULL, so a single NULL PID would bring this count to 0. The other NOT IN checks depend in
    // the same way on TID, TPID and NpokID holding no NULL.
    EXPECT_GT(store.count(u"Tovar"_s, u"TPID NOT IN (SELECT PID FROM postavshik)"_s), 0);
    EXPECT_GT(store.count(u"Sklad"_s, u"StID NOT IN (SELECT TID FROM Tovar)"_s), 0);
    EXPECT_GT(store.count(u"Tovar"_s, u"TCena IS NULL"_s), 0);
    EXPECT_GT(store.count(u"postavshik"_s, u"PID NOT IN (SELECT TPID FROM Tovar)"_s), 0);
    EXPECT_GT(store.count(u"pokupatel"_s, u"PokID NOT IN (SELECT NpokID FROM Nakladnaya)"_s), 0);
    // The inner query leaves one row for each TPID that several goods share, and the outer one
    // counts those rows.
    EXPECT_GT(
        store.scalar(u"SELECT count(*) FROM (SELECT TPID FROM Tovar GROUP BY TPID HAVING count(*) > 1) AS shared"_s)
            .toInt(),
        0);
}

TEST(TarveloDb, AliasesAreDefinedRedefinedAndListed) {
    TempStore store(TempStore::Content::None);
    EXPECT_EQ(tarveloDb({u"alias"_s, u"OTHER"_s, store.dir()}).status, 0);
    // The same alias in another letter case and with another place: it must replace the first
    // definition, not stand beside it.
    EXPECT_EQ(tarveloDb({u"alias"_s, u"other"_s, store.dir() + u"/.."_s}).status, 0);
    const ToolRun list = tarveloDb({u"aliases"_s});
    EXPECT_EQ(list.status, 0);
    // Every equals sign in the output is counted, so a place with one in its path would upset the
    // number.
    EXPECT_EQ(list.out.count(u"="_s), 2) << list.out.toStdString();  // TARVELO and the redefined one
    // A third spelling finds the alias. absolutePath() resolves the "..", so the expected place is
    // the parent folder itself.
    EXPECT_EQ(kit::aliases::location(u"Other"_s), QDir(store.dir() + u"/.."_s).absolutePath());
}

// A backup or an export is written beside its name and moved there once whole: a file of that name
// keeps every byte, and a failure leaves nothing behind.
TEST(TarveloDb, BackupAndExportNeverReplaceAFileNorLeaveAHalfOne) {
    TempStore store;  // the demo set
    const QString folder = QDir(store.dir()).filePath(u"../out"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString taken = folder + u"/taken"_s;
    {
        // The inner block closes the file, which puts its bytes on disk before the tool meets it.
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the last good copy");
    }
    struct Case {
        QStringList args;
        QString said;
    };
    // The first three cases find the target name taken, the fourth has no folder to write into,
    // and the last two have no database to read.
    const Case cases[] = {
        {{u"backup"_s, store.dir(), taken}, u"уже есть"_s},
        {{u"export"_s, store.dir(), u"Tovar"_s, taken}, u"уже есть"_s},
        {{u"export"_s, store.dir(), u"Tovar"_s, taken, u"--excel"_s}, u"уже есть"_s},
        {{u"backup"_s, store.dir(), folder + u"/missing/copy.sqlite"_s}, u"каталога"_s},
        {{u"backup"_s, store.dir() + u"/missing"_s, folder + u"/copy.sqlite"_s}, u"нет файла базы данных"_s},
        {{u"export"_s, store.dir() + u"/missing"_s, u"Tovar"_s, folder + u"/t.csv"_s}, u"не существует"_s},
    };
    for (const Case& c : cases) {
        const ToolRun run = tarveloDb(c.args);
        EXPECT_EQ(run.status, 1) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
    }
    EXPECT_EQ(contents(taken), "the last good copy");
    // Hidden files are listed too, so a partial file left under a dotted name would be noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"taken"_s});
}

TEST(TarveloDb, ExitStatusesSayWhatWentWrong) {
    TempStore store(TempStore::Content::None);
    struct Case {
        QStringList args;
        int status;
    };
    // 2 answers a command line that does not fit, 1 a well-formed command that could not do its
    // work, and 0 a request for help or the version. The store starts without tables and no case
    // may create them, since the check of it expects a failure.
    const Case cases[] = {
        {{}, 2},
        {{u"frobnicate"_s}, 2},
        {{u"create"_s}, 2},
        {{u"create"_s, store.dir(), u"--demos"_s}, 2},
        {{u"alias"_s, u"ONLYNAME"_s}, 2},
        {{u"alias"_s, u"BAD=NAME"_s, store.dir()}, 2},
        {{u"aliases"_s, u"extra"_s}, 2},
        {{u"alias"_s, u"X"_s, store.dir() + u"/missing"_s}, 1},
        {{u"create"_s, u"/proc/no-such-place"_s}, 1},
        {{u"--help"_s}, 0},
        {{u"--version"_s}, 0},
        {{u"create"_s, u"--help"_s}, 0},
        {{u"alias"_s, u"--help"_s}, 0},
        {{u"aliases"_s, u"--help"_s}, 0},
        {{u"backup"_s}, 2},
        {{u"backup"_s, store.dir()}, 2},
        {{u"backup"_s, store.dir(), u"copy"_s, u"--now"_s}, 2},
        {{u"check"_s}, 2},
        {{u"check"_s, store.dir(), store.dir()}, 2},
        {{u"check"_s, store.dir()}, 1},  // no database file yet
        {{u"export"_s, store.dir()}, 2},
        {{u"export"_s, store.dir(), u"Tovar"_s, u"a.csv"_s, u"b.csv"_s}, 2},
        {{u"restore"_s}, 2},
        {{u"restore"_s, u"copy.sqlite"_s}, 2},
        {{u"restore"_s, u"copy.sqlite"_s, store.dir(), u"--force"_s}, 2},
        {{u"export"_s, store.dir(), u"Tovar"_s, u"--semicolon"_s}, 2},
        {{u"backup"_s, u"--help"_s}, 0},
        {{u"check"_s, u"--help"_s}, 0},
        {{u"export"_s, u"--help"_s}, 0},
    };
    for (const Case& c : cases) {
        const ToolRun run = tarveloDb(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.join(u' ').toStdString() << "\n" << run.err.toStdString();
        // Any failure must also explain itself on the error output.
        if (c.status != 0) {
            EXPECT_FALSE(run.err.trimmed().isEmpty()) << c.args.join(u' ').toStdString();
        }
    }
}

// Every command that works on an office's data takes an alias for its place.
TEST(TarveloDb, CommandsThatTakeAPlaceTakeAnAlias) {
    TempStore store;  // the demo set, and its alias TARVELO
    store.closeConnection();
    ASSERT_EQ(tarveloDb({u"alias"_s, u"OFFICE"_s, store.dir()}).status, 0);
    const QString copy = QDir::cleanPath(store.dir() + u"/../office.sqlite"_s);
    // The order matters: backup writes the copy that restore reads at the end. The export case
    // gives the alias in lower case.
    const QStringList cases[] = {
        {u"check"_s, u"OFFICE"_s},   {u"backup"_s, u"OFFICE"_s, copy},  {u"export"_s, u"office"_s, u"Tovar"_s},
        {u"upgrade"_s, u"OFFICE"_s}, {u"restore"_s, copy, u"OFFICE"_s},
    };
    for (const QStringList& args : cases) {
        // A relative path would be resolved against the temporary folder here, not against the
        // folder the tests run in.
        const ToolRun run = tarveloDb(args, QDir::tempPath());
        EXPECT_EQ(run.status, 0) << args.join(u' ').toStdString() << "\n" << run.err.toStdString();
    }
}

// A command's usage is written once: the list of commands shows the first line of each command's
// help, and a command line that does not fit is answered with that help.
TEST(TarveloDb, EachCommandsUsageIsTheSameInTheListItsHelpAndItsErrors) {
    const ToolRun list = tarveloDb({u"--help"_s});
    QStringList usages;
    // Usage lines are recognised by their two-space indent, which mid(2) cuts off so that they can
    // be compared with the help.
    for (const QString& line : list.out.split(u'\n'))
        if (line.startsWith(u"  tarvelo-db "_s)) usages.append(line.mid(2));
    // Without this minimum, a list in which no line was recognised would skip the loop and pass.
    ASSERT_GE(usages.size(), 10) << list.out.toStdString();
    for (const QString& usage : usages) {
        // Field 0 is the program's name and field 1 the command: "tarvelo-db backup ..." gives
        // "backup".
        const QString name = usage.section(u' ', 1, 1);
        const ToolRun help = tarveloDb({name, u"--help"_s});
        EXPECT_EQ(help.out.section(u'\n', 0, 0), usage);
        const ToolRun wrong = tarveloDb({name, u"--no-such-option"_s});
        EXPECT_EQ(wrong.status, 2) << name.toStdString();
        // The leading line break requires the help to begin on a line of its own, below the error
        // message.
        EXPECT_TRUE(wrong.err.contains(u"\n"_s + help.out)) << wrong.err.toStdString();
    }
    EXPECT_EQ(tarveloDb({u"--version"_s}).out, u"tarvelo-db 1.0\n"_s);
}

}  // namespace
