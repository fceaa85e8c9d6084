/*
 * Checks the PostgreSQL server that database tests run on, from two sides. The first tests share
 * one server through PgServer::instance() and create their own databases on it, checking access,
 * text order, templates, error texts, locks and dropping. Templates stay with that shared server,
 * so a template name used in one test is taken for the others. The later tests run a separate
 * holder program with its own TMPDIR, kill it or make its start fail, then search /proc and the
 * folder for anything left behind.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "support/PgServer.h"
#include "support/Printing.h"

using namespace Qt::StringLiterals;
using Rows = QList<QStringList>;

namespace {

// A named function, so that EXPECT_PRED2 prints both strings when the check fails.
bool contains(const QString& text, const QString& part) { return text.contains(part); }

// The text a call throws; empty when it does not throw.
template <class Call>
QString thrown(Call&& call) {
    // Only std::runtime_error is turned into text; an exception of another type passes through and
    // fails the test.
    try {
        call();
    } catch (const std::runtime_error& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

TEST(PgServer, IsReachableOnlyThroughItsPrivateSocket) {
    PgServer& server = PgServer::instance();
    const QString uri = server.createDatabase();
    // The uri carries the socket's folder as its host parameter, percent-encoded; full decoding
    // turns it back into a plain path.
    const QString folder = QUrlQuery(QUrl(uri)).queryItemValue(u"host"_s, QUrl::FullyDecoded);
    // PostgreSQL shows unix_socket_directories only to superusers and roles allowed to read all
    // settings, so the default role of the uri is not relied on.
    const QString superuser = server.asRole(uri, PgServer::kSuperuser);
    // An empty listen_addresses means that the server opens no TCP port at all.
    EXPECT_EQ(server.exec(superuser, u"SHOW listen_addresses"_s), Rows{{u""_s}});
    EXPECT_EQ(server.exec(superuser, u"SHOW unix_socket_directories"_s), Rows{{folder}});

    // Trust authentication is safe only while nobody but the server's user reaches the socket.
    struct stat folderStat {};
    ASSERT_EQ(::stat(folder.toLocal8Bit().constData(), &folderStat), 0) << folder.toStdString();
    // The mask takes in the setuid, setgid and sticky bits, so the mode must be 0700 exactly.
    EXPECT_EQ(folderStat.st_mode & 07777, 0700u);
    // PostgreSQL refuses to run as root, so under root the folder must belong to the postgres
    // user, and otherwise to whoever runs the tests.
    const uid_t serverUid = ::geteuid() == 0 ? ::getpwnam("postgres")->pw_uid : ::geteuid();
    EXPECT_EQ(folderStat.st_uid, serverUid);
}

// A column that lacks COLLATE "C" must order differently from one that has it, or the tests could
// not tell them apart.
TEST(PgServer, OrdersTextAsARussianOfficeServerDoes) {
    PgServer& server = PgServer::instance();
    const QString uri = server.createDatabase();
    // The words tell the two orders apart twice. By code point ё (U+0451) comes after ж (U+0436),
    // and B (0x42) before a (0x61); the Russian order puts ё next to е, Cyrillic before Latin, and
    // b before B.
    const QString words = u"(VALUES ('ж'), ('ё'), ('е'), ('b'), ('B'), ('a')) AS w(word)"_s;
    EXPECT_EQ(server.exec(uri, u"SELECT string_agg(word, ' ' ORDER BY word) FROM "_s + words),
              Rows{{u"е ё ж a b B"_s}});
    EXPECT_EQ(server.exec(uri, u"SELECT string_agg(word, ' ' ORDER BY word COLLATE \"C\") FROM "_s + words),
              Rows{{u"B a b е ж ё"_s}});
}

TEST(PgServer, DatabasesCopiedFromOneTemplateAreIndependent) {
    PgServer& server = PgServer::instance();
    int fills = 0;
    const auto fill = [&](const QString& uri) {
        ++fills;
        server.exec(uri, u"CREATE TABLE tovar (name text); INSERT INTO tovar VALUES ('гвозди')"_s);
    };
    server.makeTemplate(u"office"_s, fill);
    // Asking again for a template that exists must not run the fill, so the count stays at 1.
    server.makeTemplate(u"office"_s, fill);
    EXPECT_EQ(fills, 1);

    const QString first = server.createDatabase(u"office"_s);
    const QString second = server.createDatabase(u"office"_s);
    ASSERT_NE(first, second);
    server.exec(first, u"INSERT INTO tovar VALUES ('шурупы')"_s);
    server.exec(second, u"DELETE FROM tovar"_s);
    // Rows with several entries need the extra parentheses, because the macro would split its
    // arguments at the commas between the braces.
    EXPECT_EQ(server.exec(first, u"SELECT name FROM tovar ORDER BY name"_s), (Rows{{u"гвозди"_s}, {u"шурупы"_s}}));
    EXPECT_EQ(server.exec(second, u"SELECT count(*) FROM tovar"_s), Rows{{u"0"_s}});
    // A copy made after both changes still has the one original row, so neither change reached the
    // template.
    EXPECT_EQ(server.exec(server.createDatabase(u"office"_s), u"SELECT name FROM tovar"_s), Rows{{u"гвозди"_s}});
    EXPECT_PRED2(contains, thrown([&] { server.exec(server.createDatabase(), u"SELECT name FROM tovar"_s); }),
                 u"relation \"tovar\" does not exist"_s);
}

TEST(PgServer, AFailedFillLeavesNoTemplate) {
    PgServer& server = PgServer::instance();
    // The fill fails after it has created a table. The error must come out of makeTemplate
    // unchanged, and the name must stay free: the second fill runs, and its copy holds tovar
    // without half.
    const QString failure = thrown([&] {
        server.makeTemplate(u"shop"_s, [&](const QString& uri) {
            server.exec(uri, u"CREATE TABLE half (name text)"_s);
            throw std::runtime_error("the fill failed");
        });
    });
    EXPECT_EQ(failure, u"the fill failed"_s);
    server.makeTemplate(u"shop"_s, [&](const QString& uri) { server.exec(uri, u"CREATE TABLE tovar (name text)"_s); });
    EXPECT_EQ(server.exec(server.createDatabase(u"shop"_s),
                          u"SELECT string_agg(tablename, ' ') FROM pg_tables WHERE schemaname = 'public'"_s),
              Rows{{u"tovar"_s}});
}

TEST(PgServer, StatementsGiveTheirRowsOrTheServersWords) {
    PgServer& server = PgServer::instance();
    const QString uri = server.createDatabase();
    const Rows rows = server.exec(uri, u"SELECT 'склад', NULL, '' UNION ALL SELECT '2', '3', NULL"_s);
    ASSERT_EQ(rows, (Rows{{u"склад"_s, QString(), u""_s}, {u"2"_s, u"3"_s, QString()}}));
    // QString's == treats null and empty as equal, so the comparison above cannot tell NULL from
    // ''. These two checks do.
    EXPECT_TRUE(rows[0][1].isNull());
    EXPECT_FALSE(rows[0][2].isNull());
    EXPECT_EQ(server.exec(uri, u"CREATE TABLE sklad (name text)"_s), Rows{});

    const QString failure = thrown([&] { server.exec(uri, u"SELECT * FROM nosuch"_s); });
    EXPECT_PRED2(contains, failure, u"relation \"nosuch\" does not exist"_s);
    // The SQLSTATE for an undefined table; the error carries it beside the server's message and
    // the statement.
    EXPECT_PRED2(contains, failure, u"42P01"_s);
    EXPECT_PRED2(contains, failure, u"SELECT * FROM nosuch"_s);
}

TEST(PgServer, ASessionHoldsItsLockUntilItCloses) {
    PgServer& server = PgServer::instance();
    const QString uri = server.createDatabase();
    server.exec(uri, u"CREATE TABLE sklad (name text)"_s);
    // The timeout travels with the query, as it lasts only for the session that sets it. Of the
    // two statements, exec gives the rows of the last.
    const QString read = u"SET lock_timeout = '200ms'; SELECT count(*) FROM sklad"_s;
    {
        // Leaving the block closes the session with its transaction still open; the server then
        // rolls it back and frees the lock. The read after the block waits up to 200 ms for that.
        PgSession holder(uri);
        holder.exec(u"BEGIN; LOCK TABLE sklad IN ACCESS EXCLUSIVE MODE"_s);
        EXPECT_PRED2(contains, thrown([&] { server.exec(uri, read); }), u"canceling statement due to lock timeout"_s);
    }
    EXPECT_EQ(server.exec(uri, read), Rows{{u"0"_s}});
}

TEST(PgServer, ADroppedDatabaseRefusesWithTheServersLog) {
    PgServer& server = PgServer::instance();
    const QString uri = server.createDatabase();
    // A session left open on the database: dropping must work even while someone is connected.
    PgSession open(uri);
    server.dropDatabase(uri);
    const QString failure = thrown([&] { server.exec(uri, u"SELECT 1"_s); });
    const QString name = PgServer::databaseOf(uri);
    EXPECT_PRED2(contains, failure, u"database \""_s + name + u"\" does not exist"_s);
    EXPECT_PRED2(contains, failure, u"server.log"_s);
    EXPECT_PRED2(contains, failure, u"FATAL:  database \""_s + name + u"\" does not exist"_s);
}

// ---------------------------------------------------------------- test programs that end

// Processes working in, or started on, something below `folder`, but for zombies; with their
// command lines.
QMap<int, QString> processesUnder(const QString& folder) {
    QMap<int, QString> found;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        const int pid = entry.toInt();
        // Entries of /proc that are not numbers convert to 0 and are skipped, and so is the test
        // program itself.
        if (pid <= 0 || pid == ::getpid()) continue;
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        // A process can end between the listing and the reading; one whose files no longer open is
        // passed over.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray status = stat.readAll();
        // The state letter follows the command name, which stands in parentheses and may hold
        // parentheses and spaces itself, so the last ") " is the one to look for. In "12 (a) b) Z
        // 1" it leads to Z.
        if (status.mid(status.lastIndexOf(") ") + 2, 1) == "Z") continue;
        QFile cmdline(u"/proc/%1/cmdline"_s.arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        // The arguments are separated by zero bytes; as spaces they can be searched and printed.
        const QString command = QString::fromLocal8Bit(cmdline.readAll()).replace(QChar(0), u' ');
        const QString cwd = QFile::symLinkTarget(u"/proc/%1/cwd"_s.arg(pid));
        // The working directory counts too, since a command line need not name the folder. A
        // deleted directory still matches, as Linux only adds a suffix to its path.
        if (command.contains(folder) || cwd.startsWith(folder)) found.insert(pid, command);
    }
    return found;
}

QString describe(const QMap<int, QString>& processes) {
    QStringList lines;
    for (auto it = processes.begin(); it != processes.end(); ++it) lines.append(u"%1 %2"_s.arg(it.key()).arg(*it));
    return lines.join(u'\n');
}

// Polls every 5 ms and asks at least once, even with a limit of 0. The limit is looked at only
// between calls, so a slow condition can overrun it.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms) return false;
        QThread::msleep(5);
    }
    return true;
}

// What a failed check found left behind is ended, so that no server outlives the test either.
void endAll(const QMap<int, QString>& processes) {
    // SIGQUIT makes a PostgreSQL server shut down at once, without waiting for its clients.
    for (auto it = processes.begin(); it != processes.end(); ++it) ::kill(it.key(), SIGQUIT);
    waitUntil(
        [&] {
            // Signal 0 delivers nothing and only asks whether the process is there.
            return std::none_of(processes.keyBegin(), processes.keyEnd(), [](int pid) { return ::kill(pid, 0) == 0; });
        },
        5000);
}

// A temporary folder for the test programs' TMPDIR, which the server's user can pass through.
class Tmpdir {
public:
    // QTemporaryDir lets only its owner in. The added execute bits let other users reach a path
    // below it without listing the folder, which is needed when the server runs as another user
    // than the tests.
    Tmpdir() {
        QFile::setPermissions(
            dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
    QString path() const { return dir_.path(); }
    // Hidden entries are listed as well, so a leftover dot file counts.
    QStringList entries() const {
        return QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir dir_;
};

// Runs the holder program with TMPDIR changed for it alone. The mode "hold" keeps it running once
// it has printed "ready"; with "start" it ends by itself.
void startHolder(QProcess& holder, const QString& tmpdir, const QString& mode) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TMPDIR"_s, tmpdir);
    holder.setProcessEnvironment(env);
    holder.start(QStringLiteral(HOLDER), {mode});
    ASSERT_TRUE(holder.waitForStarted()) << holder.errorString().toStdString();
}

TEST(PgServerProgram, KilledAtAnyMomentOfItsStartLeavesNoServerBehind) {
    struct Moment {
        const char* name;
        QString command;  // a process with this in its command line is running; empty: the server is ready
    };
    const Moment moments[] = {{"while initdb runs", u"/initdb "_s},
                              {"once the server's process runs", u"unix_socket_directories="_s},
                              {"once the server is ready", QString()}};
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        Tmpdir tmpdir;
        QProcess holder;
        startHolder(holder, tmpdir.path(), u"hold"_s);
        if (moment.command.isEmpty()) {
            ASSERT_TRUE(holder.waitForReadyRead(60000)) << holder.readAllStandardError().toStdString();
            ASSERT_EQ(holder.readAllStandardOutput(), "ready\n");
        } else {
            ASSERT_TRUE(waitUntil(
                [&] {
                    const QMap<int, QString> running = processesUnder(tmpdir.path());
                    return std::any_of(running.begin(), running.end(),
                                       [&](const QString& command) { return command.contains(moment.command); });
                },
                60000));
        }
        // On Unix this sends SIGKILL, which the holder cannot catch, so none of its own cleanup
        // runs.
        holder.kill();
        holder.waitForFinished();

        EXPECT_TRUE(waitUntil([&] { return processesUnder(tmpdir.path()).isEmpty(); }, 5000))
            << describe(processesUnder(tmpdir.path())).toStdString();
        // Does nothing when the check passed; after a failure it keeps leftovers from disturbing
        // the next start in the same folder.
        endAll(processesUnder(tmpdir.path()));

        // The next test program removes the folder the killed one left, and its own at its end.
        QProcess next;
        startHolder(next, tmpdir.path(), u"start"_s);
        ASSERT_TRUE(next.waitForFinished(60000));
        EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
        EXPECT_EQ(tmpdir.entries(), QStringList());
    }
}

TEST(PgServerProgram, AFailedStartTellsTheServersLogAndLeavesNothing) {
    Tmpdir tmpdir;
    // A socket's path has at most 107 bytes, and the server's socket lives in its folder in TMPDIR.
    const QString deep = tmpdir.path() + u'/' + QString(90, u'd');
    // The 90 letters fit a folder's name but use up the socket's path. With a temporary path of 12
    // bytes, this one has 12 + 1 + 90 = 103, which leaves 4 of the 107 for the server's folder and
    // the socket's name.
    ASSERT_TRUE(QDir().mkdir(deep));
    // mkdir follows the umask, so the open execute bits are copied for the server's user to pass
    // here too; the start must fail on the path's length, not on access.
    QFile::setPermissions(deep, QFile::permissions(tmpdir.path()));
    QProcess holder;
    startHolder(holder, deep, u"start"_s);
    ASSERT_TRUE(holder.waitForFinished(60000));
    EXPECT_EQ(holder.exitCode(), 1);
    const QString failure = QString::fromUtf8(holder.readAllStandardError());
    EXPECT_PRED2(contains, failure, u"while starting"_s);
    EXPECT_PRED2(contains, failure, u"/server.log, ends:"_s);
    EXPECT_PRED2(contains, failure, u"is too long (maximum 107 bytes)"_s);
    // Comparing the description with an empty string makes a failure print the processes that were
    // left.
    EXPECT_EQ(describe(processesUnder(tmpdir.path())), QString());
    endAll(processesUnder(tmpdir.path()));
    EXPECT_EQ(QDir(deep).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
