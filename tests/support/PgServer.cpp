/*
 * Runs SQL against a PostgreSQL server started once per program, in a temporary folder removed
 * again at the end. The first call of instance() clears folders left by dead programs, makes the
 * cluster and keeps either the running server or the text of its failure. Databases are created,
 * copied and dropped through the database postgres, since a session cannot drop the database it is
 * in. PgServer::exec opens a PgSession for one call.
 */
#include "support/PgServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;
using kit::sql::quoted;

namespace {

const QString kFolderPrefix = u"tarvelo-pg-"_s;

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Folders of test programs that ended without stopping their servers (killed), whose servers have
// ended since.
void removeLeftovers() {
    const QDir temp = QDir::temp();
    for (const QString& name : temp.entryList({kFolderPrefix + u"*"_s}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The name holds the program's id: from tarvelo-pg-1234-AbCdEf the part after the prefix
        // is 1234-AbCdEf, and its first section 1234. A name without a number there gives 0 and is
        // left alone.
        const pid_t program = name.mid(kFolderPrefix.size()).section(u'-', 0, 0).toInt();
        if (program <= 0 || program == ::getpid() || PgCluster::alive(program)) continue;
        QFile lock(temp.filePath(name + u"/data/postmaster.pid"_s));
        // The first line of postmaster.pid is the server's process id; the server may still be
        // shutting down after its program has gone, and its folder must stay until then.
        if (lock.open(QIODevice::ReadOnly) && PgCluster::alive(lock.readLine().trimmed().toInt())) continue;
        QDir(temp.filePath(name)).removeRecursively();
    }
}

QList<QStringList> rowsOf(const PGresult* result) {
    QList<QStringList> rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        QStringList values;
        for (int column = 0; column < PQnfields(result); ++column)
            values.append(PQgetisnull(result, row, column) ? QString()
                                                           : QString::fromUtf8(PQgetvalue(result, row, column)));
        rows.append(values);
    }
    return rows;
}

}  // namespace

PgServer& PgServer::instance() {
    static PgServer server;
    // A failed start is caught and kept in failure_, so later calls throw the same text at once
    // instead of going through initdb again.
    if (server.failure_.isEmpty() && !server.cluster_) {
        try {
            server.start();
        } catch (const std::exception& e) {
            server.failure_ = QString::fromStdString(e.what());
        }
    }
    if (!server.failure_.isEmpty()) fail(server.failure_);
    return server;
}

PgServer::~PgServer() {
    if (owner_ != ::getpid()) return;
    cluster_.reset();
    QDir(folder_).removeRecursively();
}

void PgServer::start() {
    removeLeftovers();
    // mkdtemp writes the chosen letters over XXXXXX in this array, so folder_ is read from it
    // afterwards.
    QByteArray folder = QDir::temp().filePath(kFolderPrefix + u"%1-XXXXXX"_s.arg(::getpid())).toLocal8Bit();
    if (!::mkdtemp(folder.data()))
        fail(u"cannot make a folder for the test server in %1: %2"_s.arg(QDir::tempPath(), errnoText()));
    folder_ = QString::fromLocal8Bit(folder);
    owner_ = ::getpid();
    // Must precede initdb, which runs as the server's user and creates its data folder in here.
    PgCluster::giveToServer(folder_);

    // An office's order, so that a column that should have the bytes' order and lacks COLLATE "C"
    // shows in the tests.
    PgCluster::make(path(u"data"_s), PgCluster::kOfficeInitdb + QStringList{u"--no-sync"_s}, path(u"initdb.log"_s));

    // fsync and full-page writes guard against a crash of the machine, which no test makes; commits
    // stay synchronous, so that a commit that returned survives a killed server.
    cluster_.emplace(
        path(u"data"_s), folder_,
        QStringList{u"max_connections=50"_s, u"fsync=off"_s, u"full_page_writes=off"_s, PgCluster::kLogLinePrefix},
        path(u"server.log"_s));
}

QString PgServer::uri(const QString& database, const QString& user) const { return cluster_->uri(database, user); }

QString PgServer::createDatabase(const QString& templateName) {
    const QString name = u"test_%1"_s.arg(++databases_);
    QString sql = u"CREATE DATABASE "_s + quoted(name);
    if (!templateName.isEmpty()) sql += u" TEMPLATE "_s + quoted(templateName);
    exec(uri(u"postgres"_s), sql);
    return uri(name);
}

void PgServer::makeTemplate(const QString& name, const std::function<void(const QString& uri)>& fill) {
    if (templates_.contains(name)) return;
    const QString postgres = uri(u"postgres"_s);
    exec(postgres, u"CREATE DATABASE "_s + quoted(name));
    // A failure the test already had is not laid to the fill.
    const bool failedBefore = ::testing::Test::HasFailure();
    try {
        fill(uri(name));
        if (!failedBefore && ::testing::Test::HasFailure()) fail(u"the template %1 was not filled"_s.arg(name));
    } catch (...) {
        exec(postgres, u"DROP DATABASE "_s + quoted(name) + u" WITH (FORCE)"_s);
        throw;
    }
    // A database can be copied only while no one else is connected to it; refusing connections
    // keeps that true.
    exec(postgres, u"ALTER DATABASE "_s + quoted(name) + u" WITH IS_TEMPLATE true ALLOW_CONNECTIONS false"_s);
    // Reached only after success, so after a failed fill the same name can be tried again.
    templates_.insert(name);
}

QString PgServer::databaseOf(const QString& uri) { return QUrl(uri).path().mid(1); }

void PgServer::dropDatabase(const QString& uri) {
    exec(this->uri(u"postgres"_s), u"DROP DATABASE "_s + quoted(databaseOf(uri)) + u" WITH (FORCE)"_s);
}

QList<QStringList> PgServer::exec(const QString& uri, const QString& sql) { return PgSession(uri).exec(sql); }

// libpq hands back a connection object even when connecting fails. The destructor does not run
// after a throwing constructor, so this path frees it, after copying the message it owns.
PgSession::PgSession(const QString& uri) : uri_(uri), connection_(PQconnectdb(uri.toUtf8().constData())) {
    if (PQstatus(connection_) == CONNECTION_OK) return;
    const QString what =
        u"cannot connect to %1: %2"_s.arg(uri, QString::fromUtf8(PQerrorMessage(connection_)).trimmed());
    PQfinish(connection_);
    fail(PgServer::instance().withLog(what));
}

PgSession::~PgSession() { PQfinish(connection_); }

QList<QStringList> PgSession::exec(const QString& sql) {
    PGresult* result = PQexec(connection_, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        QList<QStringList> rows = rowsOf(result);
        PQclear(result);
        return rows;
    }
    QString what = u"%1 on %2: %3"_s.arg(sql, uri_, QString::fromUtf8(PQerrorMessage(connection_)).trimmed());
    if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
        what += u" (SQLSTATE %1)"_s.arg(QLatin1String(state));
    PQclear(result);
    // A lost connection points to the server, so the log's end is added; an ordinary SQL error
    // leaves it out.
    if (PQstatus(connection_) != CONNECTION_OK) what = PgServer::instance().withLog(what);
    fail(what);
}
