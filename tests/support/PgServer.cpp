/*
 * Runs one PostgreSQL server for the whole test program, started by the first call of instance(),
 * and hands out databases on it as libpq URIs. SQL goes through PgSession, which opens a
 * connection for a URI and turns errors into exceptions. Turning on TLS restarts the server on the
 * same data folder, so databases and roles stay. The destructor stops the server before it removes
 * the folder.
 */
#include "support/PgServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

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
        // The program's number stands first after the prefix: "tarvelo-pg-4711-Ab3dE9" gives 4711.
        // A name without a number gives 0 and is left alone.
        const pid_t program = name.mid(kFolderPrefix.size()).section(u'-', 0, 0).toInt();
        if (program <= 0 || program == ::getpid() || PgCluster::alive(program)) continue;
        // The first line of postmaster.pid is the server's process number. Without that file no
        // server runs on the folder, and it can go.
        QFile lock(temp.filePath(name + u"/data/postmaster.pid"_s));
        if (lock.open(QIODevice::ReadOnly) && PgCluster::alive(lock.readLine().trimmed().toInt())) continue;
        QDir(temp.filePath(name)).removeRecursively();
    }
}

}  // namespace

PgServer& PgServer::instance() {
    static PgServer server;
    // start() runs after the static object is complete, not in its constructor, because PgSession
    // calls instance() again when a connection fails during the start. A failed start is
    // remembered: later calls throw the same words at once instead of trying again.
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
    // owner_ stays 0 until the folder is made, so an unused server removes nothing; an empty
    // folder_ would mean the current folder to QDir.
    if (owner_ != ::getpid()) return;
    cluster_.reset();
    QDir(folder_).removeRecursively();
}

void PgServer::start() {
    removeLeftovers();
    QByteArray folder = QDir::temp().filePath(kFolderPrefix + u"%1-XXXXXX"_s.arg(::getpid())).toLocal8Bit();
    // mkdtemp writes the name it chose over the XXXXXX in this buffer, so the folder's name is
    // read from it afterwards.
    if (!::mkdtemp(folder.data()))
        fail(u"cannot make a folder for the test server in %1: %2"_s.arg(QDir::tempPath(), errnoText()));
    folder_ = QString::fromLocal8Bit(folder);
    // Set as soon as the folder exists, so that the destructor also clears it away when a later
    // step of the start throws.
    owner_ = ::getpid();
    PgCluster::giveToServer(folder_);

    // An office's order, so that a column that should have the bytes' order and lacks COLLATE "C"
    // shows in the tests.
    PgCluster::make(path(u"data"_s), PgCluster::kOfficeInitdb + QStringList{u"--no-sync"_s}, path(u"initdb.log"_s));

    // uri() asks cluster_ for the address, so no SQL can run before this line.
    cluster_.emplace(path(u"data"_s), folder_, settings(), path(u"server.log"_s));
    exec(uri(u"postgres"_s), u"CREATE ROLE %1 LOGIN; CREATE ROLE %2 LOGIN"_s.arg(quoted(kOwner), quoted(kClerk)));
}

// fsync and full-page writes guard against a crash of the machine, which no test makes; commits stay
// synchronous, so that a commit that returned survives a killed server.
QStringList PgServer::settings() const {
    QStringList all{u"max_connections=50"_s, u"fsync=off"_s, u"full_page_writes=off"_s, PgCluster::kLogLinePrefix};
    if (tls_) all.append(u"listen_addresses=127.0.0.1"_s);
    return all;
}

QString PgServer::uri(const QString& database, const QString& user) const { return cluster_->uri(database, user); }

QString PgServer::createDatabase(const QString& templateName) {
    // Names run test_1, test_2 and so on; the number is used up even if the statement below fails.
    const QString name = u"test_%1"_s.arg(++databases_);
    QString sql = u"CREATE DATABASE %1 OWNER %2"_s.arg(quoted(name), quoted(kOwner));
    if (!templateName.isEmpty()) sql += u" TEMPLATE "_s + quoted(templateName);
    exec(uri(u"postgres"_s), sql);
    return uri(name, kOwner);
}

void PgServer::makeTemplate(const QString& name, const std::function<void(const QString& uri)>& fill) {
    if (templates_.contains(name)) return;
    const QString postgres = uri(u"postgres"_s);
    exec(postgres, u"CREATE DATABASE %1 OWNER %2"_s.arg(quoted(name), quoted(kOwner)));
    // A failed GoogleTest assertion need not throw, so the fill's failure is seen by comparing the
    // test's state before and after. In a test that had already failed, only an exception counts.
    const bool failedBefore = ::testing::Test::HasFailure();
    try {
        fill(uri(name, kOwner));
        if (!failedBefore && ::testing::Test::HasFailure()) fail(u"the template %1 was not filled"_s.arg(name));
    } catch (...) {
        // FORCE ends connections the fill may have left open, which would otherwise make the drop
        // fail. With the database gone, a later call can use the name again.
        exec(postgres, u"DROP DATABASE "_s + quoted(name) + u" WITH (FORCE)"_s);
        throw;
    }
    // CREATE DATABASE refuses a template to which someone is connected; accepting no connections
    // keeps it ready for copying.
    exec(postgres, u"ALTER DATABASE "_s + quoted(name) + u" WITH IS_TEMPLATE true ALLOW_CONNECTIONS false"_s);
    templates_.insert(name);
}

namespace {

// The address starts zeroed, so bind asks for port 0 and the kernel picks a free one; getsockname
// then tells which.
int freeLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool found = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (probe >= 0) ::close(probe);
    if (!found) fail(u"no free port on the loopback: "_s + errnoText());
    return ntohs(address.sin_port);
}

void openssl(const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"openssl"_s, args);
    // waitForFinished is also false when openssl could not be started; errorString tells that
    // case, the merged output the others.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(u"openssl %1 failed: %2 %3"_s.arg(args.join(u' '), p.errorString(), QString::fromLocal8Bit(p.readAll())));
}

// A root, and a server's key and certificate for "localhost" that it signs.
void makeCertificates(const QString& folder) {
    // With -nodes the keys are not encrypted, so the server can start without asking for a
    // passphrase.
    const QStringList key{u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
    for (const auto& [name, subject] :
         {std::pair{u"root"_s, u"/CN=Tarvelo test root"_s}, std::pair{u"other-root"_s, u"/CN=Another test root"_s}})
        openssl(QStringList{u"req"_s, u"-x509"_s} + key +
                    QStringList{u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".crt"_s, u"-days"_s, u"2"_s,
                                u"-subj"_s, subject},
                folder);
    openssl(QStringList{u"req"_s} + key +
                QStringList{u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s, u"-subj"_s, u"/CN=localhost"_s},
            folder);
    // The name goes into an extension file of its own because signing a request with x509 does not
    // copy extensions from it by default. verify-full compares this name with the URI's host.
    QFile extensions(folder + u"/server.ext"_s);
    if (!extensions.open(QIODevice::WriteOnly) || extensions.write("subjectAltName=DNS:localhost\n") < 0)
        fail(u"cannot write "_s + extensions.fileName());
    // Closing writes out what is buffered, before openssl reads the file.
    extensions.close();
    openssl({u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"root.crt"_s, u"-CAkey"_s, u"root.key"_s,
             u"-CAcreateserial"_s, u"-out"_s, u"server.crt"_s, u"-days"_s, u"2"_s, u"-extfile"_s, u"server.ext"_s},
            folder);
    // The server takes a key only its own user can read.
    for (const QString& file : {u"server.key"_s, u"server.crt"_s}) {
        QFile::setPermissions(folder + u'/' + file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PgCluster::giveToServer(folder + u'/' + file);
    }
}

}  // namespace

const PgServer::Tls& PgServer::tls() {
    if (tls_) return *tls_;
    const QString folder = path(u"tls"_s);
    if (!QDir().mkpath(folder)) fail(u"cannot make "_s + folder);
    makeCertificates(folder);
    // In the server's own settings, not its command line, so that a test can turn encryption off.
    exec(uri(u"postgres"_s),
         u"ALTER SYSTEM SET ssl_cert_file = %1"_s.arg(kit::sql::literal(folder + u"/server.crt"_s)));
    // Each ALTER SYSTEM is sent by itself: it cannot run in a transaction block, and several
    // statements in one PQexec count as one.
    exec(uri(u"postgres"_s), u"ALTER SYSTEM SET ssl_key_file = %1"_s.arg(kit::sql::literal(folder + u"/server.key"_s)));
    exec(uri(u"postgres"_s), u"ALTER SYSTEM SET ssl = on"_s);
    // Set before the server starts again, because settings() adds the loopback address only once
    // tls_ has a value.
    tls_ = Tls{freeLoopbackPort(), folder + u"/root.crt"_s, folder + u"/other-root.crt"_s};
    // The old server must have ended before another can start on the same data folder.
    cluster_->stop(PgCluster::Stop::Fast);
    cluster_.reset();
    cluster_.emplace(path(u"data"_s), folder_, settings(), path(u"server.log"_s), tls_->port);
    return *tls_;
}

QString PgServer::overTls(const QString& socketUri) {
    const Tls& t = tls();
    QStringList parameters;
    for (const QString& p : QUrl(socketUri).query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts))
        if (!p.startsWith(u"host="_s) && !p.startsWith(u"port="_s)) parameters.append(p);
    parameters +=
        {u"sslmode=verify-full"_s, u"sslrootcert="_s + QString::fromLatin1(QUrl::toPercentEncoding(t.root, "/"))};
    // Database and parameters go in with one arg call, so that a "%2F" inside them is not taken
    // for a place marker.
    return u"postgresql://localhost:%1/%2?%3"_s.arg(t.port).arg(databaseOf(socketUri), parameters.join(u'&'));
}

void PgServer::setEncryption(bool on) {
    // Makes sure the certificate is in the server's settings before encryption is switched. The
    // SQL below goes over the Unix socket, which never uses TLS, so it works in either state.
    tls();
    const QString postgres = uri(u"postgres"_s), wanted = on ? u"on"_s : u"off"_s;
    exec(postgres, u"ALTER SYSTEM SET ssl = "_s + wanted);
    exec(postgres, u"SELECT pg_reload_conf()"_s);
    // The server reads its settings again a moment later; each new session shows whether it has.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (exec(postgres, u"SHOW ssl"_s) != QList<QStringList>{{wanted}}) {
        if (std::chrono::steady_clock::now() > deadline) fail(withLog(u"the server did not set ssl = "_s + wanted));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

QString PgServer::databaseOf(const QString& uri) { return QUrl(uri).path().mid(1); }

void PgServer::dropDatabase(const QString& uri) {
    // Sent from the postgres database, as a session cannot drop the database it is connected to.
    exec(this->uri(u"postgres"_s), u"DROP DATABASE "_s + quoted(databaseOf(uri)) + u" WITH (FORCE)"_s);
}

QList<QStringList> PgServer::exec(const QString& uri, const QString& sql) { return PgSession(uri).exec(sql); }

PgSession::PgSession(const QString& uri) : uri_(uri), connection_(PQconnectdb(uri.toUtf8().constData())) {
    if (PQstatus(connection_) == CONNECTION_OK) return;
    // The message belongs to the connection and must be copied before PQfinish frees it; the
    // destructor does not run when a constructor throws, so it is freed here.
    const QString what =
        u"cannot connect to %1: %2"_s.arg(uri, QString::fromUtf8(PQerrorMessage(connection_)).trimmed());
    PQfinish(connection_);
    fail(PgServer::instance().withLog(what));
}

PgSession::~PgSession() { PQfinish(connection_); }

QList<QStringList> PgSession::exec(const QString& sql) {
    // PQexec runs all statements of the text but returns only the last result, or that of the one
    // that failed.
    PGresult* result = PQexec(connection_, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        QList<QStringList> rows = PgCluster::rows(result);
        PQclear(result);
        return rows;
    }
    QString what = u"%1 on %2: %3"_s.arg(sql, uri_, QString::fromUtf8(PQerrorMessage(connection_)).trimmed());
    // Null when the error did not come from the server, as with a lost connection. The state lies
    // in the result, so it is read before PQclear.
    if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
        what += u" (SQLSTATE %1)"_s.arg(QLatin1String(state));
    PQclear(result);
    // A mere SQL error leaves the connection usable; only a broken one brings the server's log
    // into the message.
    if (PQstatus(connection_) != CONNECTION_OK) what = PgServer::instance().withLog(what);
    fail(what);
}
