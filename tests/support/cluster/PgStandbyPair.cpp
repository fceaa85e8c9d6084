/*
 * Keeps two PostgreSQL servers, a primary and a synchronous standby, that tests can kill, promote
 * and join again. The whole program shares one pair through instance, and primary_ names the node
 * that takes the writes. Queries go through exec, each over a connection of its own, and changes
 * of state are awaited by polling with waitUntil. After a promotion the old primary is marked as
 * left and stays out until rejoinOldPrimary copies it afresh; reset brings the pair back to two
 * streaming servers from any of these states.
 */
#include "PgStandbyPair.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kFolderPrefix = u"tarvelo-pgpair-"_s;
const char* const kNodeNames[] = {"a", "b"};

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, "/")); }

// Folders of programs that were killed before they removed theirs, whose servers have ended since.
void removeLeftovers() {
    const QDir temp = QDir::temp();
    for (const QString& name : temp.entryList({kFolderPrefix + u"*"_s}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // From "tarvelo-pgpair-812-Ab3xYz" this takes 812, the program's pid. A name without a
        // number gives 0 and its folder is left alone.
        const pid_t program = name.mid(kFolderPrefix.size()).section(u'-', 0, 0).toInt();
        if (program <= 0 || program == ::getpid() || PgCluster::alive(program)) continue;
        bool serving = false;
        for (const char* node : kNodeNames) {
            // The first line of postmaster.pid is the postmaster's pid. A server may still be
            // shutting down after its program died, and its folder must stay until then.
            QFile lock(temp.filePath(name + u'/' + QLatin1String(node) + u"/data/postmaster.pid"_s));
            serving = serving || (lock.open(QIODevice::ReadOnly) && PgCluster::alive(lock.readLine().trimmed().toInt()));
        }
        if (!serving) QDir(temp.filePath(name)).removeRecursively();
    }
}

// Waits until a check holds, for at most a minute.
template <class Check>
void waitUntil(Check&& check, const QString& what) {
    // The check runs at least once. An exception from it ends the wait at once, so a check that
    // uses exec needs a node that already accepts connections.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) fail(what);
        std::this_thread::sleep_for(20ms);
    }
}

}  // namespace

PgStandbyPair& PgStandbyPair::instance() {
    static std::unique_ptr<PgStandbyPair> pair;
    // A failed start is remembered: later calls throw the same text at once instead of trying the
    // slow set-up again for each test.
    static QString failure;
    if (!pair && failure.isEmpty()) {
        try {
            pair.reset(new PgStandbyPair());
        } catch (const std::exception& e) {
            failure = QString::fromStdString(e.what());
        }
    }
    if (!failure.isEmpty()) fail(failure);
    return *pair;
}

PgStandbyPair::PgStandbyPair() {
    removeLeftovers();
    // The pid in the name is what removeLeftovers reads. mkdtemp replaces the X's inside this
    // buffer, so the real name is taken from it afterwards.
    QByteArray folder = QDir::temp().filePath(kFolderPrefix + u"%1-XXXXXX"_s.arg(::getpid())).toLocal8Bit();
    if (!::mkdtemp(folder.data())) fail(u"cannot make a folder for the test servers in "_s + QDir::tempPath());
    folder_ = QString::fromLocal8Bit(folder);
    owner_ = ::getpid();
    // mkdtemp makes the folder for its owner alone, so a server running as another user could not
    // enter it without this.
    PgCluster::giveToServer(folder_);
    for (int node = 0; node < 2; ++node) {
        nodes_[node].folder = folder_ + u'/' + QLatin1String(kNodeNames[node]);
        if (!QDir().mkdir(nodes_[node].folder)) fail(u"cannot make "_s + nodes_[node].folder);
        QFile::setPermissions(nodes_[node].folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
        PgCluster::giveToServer(nodes_[node].folder);
    }
    PgCluster::make(dataDir(0), PgCluster::kOfficeInitdb + QStringList{u"--no-sync"_s}, log(0));
    start(0);
    // The roles are made while the primary still commits alone. Once synchronous_standby_names is
    // in force, a commit waits for a standby, and there is none before makeStandby.
    exec(0, u"postgres"_s, u"CREATE ROLE %1 LOGIN; CREATE ROLE %2 LOGIN"_s.arg(kOwner, kClerk));
    // ALTER SYSTEM refuses to run in a transaction block, and statements sent in one string form
    // one, so the reload goes separately. The setting takes effect only with that reload.
    exec(0, u"postgres"_s, u"ALTER SYSTEM SET synchronous_standby_names = '*'"_s);
    exec(0, u"postgres"_s, u"SELECT pg_reload_conf()"_s);
    makeStandby(1);
    waitForSyncStandby();
}

PgStandbyPair::~PgStandbyPair() {
    // A forked child must not remove the folder its parent's servers are using.
    if (owner_ != ::getpid()) return;
    // The servers stop before their folder is removed.
    for (Node& node : nodes_) node.server.reset();
    QDir(folder_).removeRecursively();
}

QString PgStandbyPair::log(int node) const { return folder_ + u"/%1.log"_s.arg(QLatin1String(kNodeNames[node])); }

// fsync is off, as the tests kill servers, never the machine; a standby asks for its primary again
// soon after losing it.
QStringList PgStandbyPair::settings() const {
    // Both nodes get the same list; a standby needs max_connections at least as high as its
    // primary's.
    return {u"max_connections=50"_s, u"fsync=off"_s, u"full_page_writes=off"_s, u"wal_retrieve_retry_interval=200ms"_s,
            PgCluster::kLogLinePrefix};
}

void PgStandbyPair::start(int node) {
    // An existing object is started again with its old command line, and nothing happens if it
    // already runs. A new one is built only at first or after makeStandby has dropped the old; its
    // constructor also waits until the server answers.
    if (nodes_[node].server)
        nodes_[node].server->start();
    else
        nodes_[node].server.emplace(dataDir(node), nodes_[node].folder, settings(), log(node), port_);
}

QString PgStandbyPair::host(int node) const { return nodes_[node].folder + u":%1"_s.arg(port_); }

QString PgStandbyPair::uri(const QString& database, const QString& user) const {
    // libpq tries the hosts in this order, node a first, whichever is the primary. The port is
    // filled in twice, one for each host.
    return u"postgresql:///%1?host=%2,%3&port=%4,%4&user=%5"_s.arg(encoded(database), encoded(nodes_[0].folder),
                                                                  encoded(nodes_[1].folder))
        .arg(port_)
        .arg(encoded(user));
}

QString PgStandbyPair::nodeUri(int node, const QString& database, const QString& user) const {
    return u"postgresql:///%1?host=%2&port=%3&user=%4"_s.arg(encoded(database), encoded(nodes_[node].folder))
        .arg(port_)
        .arg(encoded(user));
}

QString PgStandbyPair::createDatabase() {
    // The counter makes the names office_1, office_2 and so on, so no two databases of a pair
    // share one.
    const QString name = u"office_%1"_s.arg(++databases_);
    exec(primary_, u"postgres"_s, u"CREATE DATABASE %1 OWNER %2"_s.arg(name, kOwner));
    // A host that lacks the database ends the library's search: the standby has it before it is used.
    waitForReplay();
    return name;
}

QList<QStringList> PgStandbyPair::exec(int node, const QString& database, const QString& sql,
                                       const QString& user) const {
    const QByteArray conninfo = nodeUri(node, database, user).toUtf8();
    PGconn* connection = PQconnectdb(conninfo.constData());
    if (PQstatus(connection) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it; freeing
        // comes before fail, which throws.
        const QString why = QString::fromUtf8(PQerrorMessage(connection));
        PQfinish(connection);
        fail(u"cannot reach node %1: %2\n%3"_s.arg(QLatin1String(kNodeNames[node]), why, log(node)));
    }
    PGresult* result = PQexec(connection, sql.toUtf8().constData());
    // With several statements in one string, PQexec hands back the last one's result, or the error
    // that stopped them.
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString why = QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
        PQfinish(connection);
        fail(u"node %1 refused %2: %3"_s.arg(QLatin1String(kNodeNames[node]), sql, why));
    }
    const QList<QStringList> rows = PgCluster::rows(result);
    PQclear(result);
    PQfinish(connection);
    return rows;
}

QStringList PgStandbyPair::psql(int node, const QString& database, const QString& sql) const {
    QProcess p;
    // Without the user's start-up file, alignment and headers, each line of output is a row.
    p.start(u"psql"_s, {u"-X"_s, u"-A"_s, u"-t"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-d"_s, nodeUri(node, database),
                        u"-c"_s, sql});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(u"psql %1 failed: %2 %3"_s.arg(sql, p.errorString(), QString::fromLocal8Bit(p.readAllStandardError())));
    // Blank lines are dropped, and with them a row whose only value is empty or NULL.
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

void PgStandbyPair::makeStandby(int node) {
    // The node must not be running here, as its data goes. pg_basebackup refuses a folder that is
    // not empty; -R makes the copy start as a standby of the primary, and the fast checkpoint
    // saves waiting for a spread one.
    QDir(dataDir(node)).removeRecursively();
    PgCluster::runTool(u"pg_basebackup"_s,
                       {u"-D"_s, dataDir(node), u"-R"_s, u"-h"_s, nodes_[primary_].folder, u"-p"_s,
                        QString::number(port_), u"-U"_s, PgCluster::kSuperuser, u"-X"_s, u"stream"_s, u"-c"_s,
                        u"fast"_s},
                       log(node));
    nodes_[node].server.reset();
    start(node);
}

void PgStandbyPair::waitForSyncStandby() const {
    waitUntil(
        [&] {
            return exec(primary_, u"postgres"_s,
                        u"SELECT count(*) FROM pg_stat_replication WHERE state = 'streaming' AND sync_state = 'sync'"_s) ==
                   QList<QStringList>{{u"1"_s}};
        },
        u"the standby did not stream synchronously within 60 s\n"_s + log(standby()));
}

void PgStandbyPair::waitForReplay() const {
    // The position is read once, so writes that come later do not prolong the wait. It is needed
    // even with a synchronous standby: by default a commit waits until the standby has flushed the
    // log, not until it has replayed it, and queries there see only what is replayed.
    const QString written = exec(primary_, u"postgres"_s, u"SELECT pg_current_wal_lsn()"_s)[0][0];
    waitUntil(
        [&] {
            return exec(standby(), u"postgres"_s,
                        u"SELECT pg_last_wal_replay_lsn() >= '%1'::pg_lsn"_s.arg(written))[0][0] == u"t"_s;
        },
        u"the standby did not replay the primary's writes within 60 s\n"_s + log(standby()));
}

void PgStandbyPair::waitUntilAccepting(int node) const {
    const QByteArray conninfo = nodeUri(node, u"postgres"_s).toUtf8();
    // PQping reports an unreachable node instead of throwing as exec does, so this wait may begin
    // while the node is down.
    waitUntil([&] { return PQping(conninfo.constData()) == PQPING_OK; },
              u"the node did not accept connections again within 60 s\n"_s + log(node));
}

pid_t PgStandbyPair::walReceiver() const {
    pid_t pid = 0;
    waitUntil(
        [&] {
            const QList<QStringList> rows = exec(standby(), u"postgres"_s, u"SELECT pid FROM pg_stat_wal_receiver"_s);
            // The view has no row while the standby is not connected to its primary; that counts
            // as 0 and is asked again.
            pid = rows.isEmpty() ? 0 : rows[0][0].toInt();
            return pid > 0;
        },
        u"the standby received nothing within 60 s\n"_s + log(standby()));
    return pid;
}

// The roles do not move: primary_ still names the stopped node until promote, and start can bring
// it back.
void PgStandbyPair::killPrimary() { nodes_[primary_].server->stop(PgCluster::Stop::Immediate); }

void PgStandbyPair::promote() {
    const int next = standby();
    // pg_promote waits up to 60 s itself and answers false if the standby is not promoted by then.
    if (exec(next, u"postgres"_s, u"SELECT pg_promote(true, 60)"_s) != QList<QStringList>{{u"t"_s}})
        fail(u"the standby was not promoted within 60 s\n"_s + log(next));
    // A standby copied while its primary had '*' carries that setting too, and its commits would
    // then wait for a standby that is not there.
    exec(next, u"postgres"_s, u"ALTER SYSTEM SET synchronous_standby_names = ''"_s);
    exec(next, u"postgres"_s, u"SELECT pg_reload_conf()"_s);
    // pg_reload_conf only asks for the reload, so the new value is awaited.
    waitUntil([&] { return exec(next, u"postgres"_s, u"SHOW synchronous_standby_names"_s)[0][0].isEmpty(); },
              u"the new primary kept waiting for a standby\n"_s + log(next));
    // The old primary's data no longer follows the new one's history. The mark keeps startBoth
    // from running it as a second primary and tells reset to copy it again.
    nodes_[primary_].left = true;
    primary_ = next;
}

void PgStandbyPair::rejoinOldPrimary() {
    // After promote, the standby's place is held by the former primary.
    const int old = standby();
    nodes_[old].server->stop(PgCluster::Stop::Immediate);
    makeStandby(old);
    nodes_[old].left = false;
    // Switched on only when the copy runs again; earlier, commits on the primary would wait with
    // nobody to confirm them.
    exec(primary_, u"postgres"_s, u"ALTER SYSTEM SET synchronous_standby_names = '*'"_s);
    exec(primary_, u"postgres"_s, u"SELECT pg_reload_conf()"_s);
    waitForSyncStandby();
}

void PgStandbyPair::stopBoth() {
    for (int node : {standby(), primary_})
        if (running(node)) nodes_[node].server->stop(PgCluster::Stop::Immediate);
}

void PgStandbyPair::startBoth() {
    // The primary starts first, so the standby finds a server to stream from.
    for (int node : {primary_, standby()})
        if (!running(node) && !nodes_[node].left) start(node);
}

void PgStandbyPair::reset() {
    // The primary has to run first, as rejoining copies from it. The roles are not swapped back:
    // after one promotion node 1 stays the primary.
    if (!running(primary_)) start(primary_);
    if (nodes_[standby()].left)
        rejoinOldPrimary();
    else if (!running(standby()))
        start(standby());
    waitForSyncStandby();
}
