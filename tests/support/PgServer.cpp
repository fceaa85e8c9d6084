#include "support/PgServer.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kBinDir = QStringLiteral(PG_BINDIR);
const QString kFolderPrefix = u"tarvelo-pg-"_s;
constexpr int kPort = 5432;

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString quoted(const QString& identifier) { return u'"' + QString(identifier).replace(u'"', u"\"\""_s) + u'"'; }

// A process counts as gone once it is a zombie: the test may run where nobody reaps orphans.
bool alive(pid_t pid) {
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return false;
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype afterName = text.lastIndexOf(") ");
    return afterName < 0 || text.mid(afterName + 2, 1) != "Z";
}

struct ServerUser {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

ServerUser serverUser() {
    if (::geteuid() != 0) return {};
    const passwd* postgres = ::getpwnam("postgres");
    if (!postgres) fail(u"the tests run as root, and there is no user postgres to run the test server"_s);
    return {true, postgres->pw_uid, postgres->pw_gid};
}

// A child running `command` as `user`, with its output appended to `logPath`. It gets `deathSignal`
// when the thread that started it ends, so that it never outlives the test program.
pid_t spawn(const QStringList& command, const ServerUser& user, const QString& logPath, int deathSignal) {
    std::vector<QByteArray> args;
    for (const QString& arg : command) args.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path, nullptr};

    const int log = ::open(logPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0) fail(u"cannot make %1: %2"_s.arg(logPath, errnoText()));
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) fail(u"pipe2: "_s + errnoText());
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on. The death signal is set after the change of
        // user, which clears it.
        if (user.change && (::setgroups(1, &user.gid) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)) {
            const int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            ::_exit(127);
        }
        ::prctl(PR_SET_PDEATHSIG, deathSignal);
        if (::getppid() != parent) ::_exit(127);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGCHLD, SIGUSR1, SIGUSR2}) ::signal(sig, SIG_DFL);
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execve(argv[0], argv.data(), envp);
        const int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    const int forkErr = errno;
    ::close(log);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        errno = forkErr;
        fail(u"fork: "_s + errnoText());
    }
    int err = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        ::waitpid(pid, nullptr, 0);
        errno = err;
        fail(u"cannot run %1: %2"_s.arg(command.first(), errnoText()));
    }
    return pid;
}

QString statusText(int status) {
    if (WIFSIGNALED(status)) return u"was killed by signal %1"_s.arg(WTERMSIG(status));
    return u"ended with status %1"_s.arg(WEXITSTATUS(status));
}

// The child's status once it ends within `timeout`.
std::optional<int> waitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return 0;  // not ours to wait for: gone all the same
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

// The last lines of a log.
QString tail(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return u"(cannot read it: %1)"_s.arg(file.errorString());
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    constexpr int kLines = 40;
    if (lines.size() > kLines) lines = lines.mid(lines.size() - kLines);
    return lines.join(u'\n');
}

// Folders of test programs that ended without stopping their servers (killed), whose servers have
// ended since.
void removeLeftovers() {
    const QDir temp = QDir::temp();
    for (const QString& name : temp.entryList({kFolderPrefix + u"*"_s}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t program = name.mid(kFolderPrefix.size()).section(u'-', 0, 0).toInt();
        if (program <= 0 || program == ::getpid() || alive(program)) continue;
        QFile lock(temp.filePath(name + u"/data/postmaster.pid"_s));
        if (lock.open(QIODevice::ReadOnly) && alive(lock.readLine().trimmed().toInt())) continue;
        QDir(temp.filePath(name)).removeRecursively();
    }
}

QString databaseOf(const QString& uri) { return QUrl(uri).path().mid(1); }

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
    if (server.failure_.isEmpty() && server.postmaster_ == 0) {
        try {
            server.start();
        } catch (const std::exception& e) {
            server.failure_ = QString::fromStdString(e.what());
            server.stop();
        }
    }
    if (!server.failure_.isEmpty()) fail(server.failure_);
    return server;
}

PgServer::~PgServer() {
    if (owner_ != ::getpid()) return;
    stop();
    QDir(folder_).removeRecursively();
}

void PgServer::start() {
    if (::gettid() != ::getpid()) fail(u"the test server starts on the main thread, as it ends with its thread"_s);
    removeLeftovers();
    const ServerUser user = serverUser();
    QByteArray folder = QDir::temp().filePath(kFolderPrefix + u"%1-XXXXXX"_s.arg(::getpid())).toLocal8Bit();
    if (!::mkdtemp(folder.data()))
        fail(u"cannot make a folder for the test server in %1: %2"_s.arg(QDir::tempPath(), errnoText()));
    folder_ = QString::fromLocal8Bit(folder);
    owner_ = ::getpid();
    if (user.change && ::chown(folder.constData(), user.uid, user.gid) != 0)
        fail(u"cannot give %1 to the user postgres: %2"_s.arg(folder_, errnoText()));

    // ICU's Russian order, as an office's server has, so that a column that should have the bytes'
    // order and lacks COLLATE "C" shows in the tests; messages stay in English for the log.
    const pid_t initdb =
        spawn({kBinDir + u"/initdb"_s, u"-D"_s, path(u"data"_s), u"-U"_s, kSuperuser, u"--auth=trust"_s,
               u"--encoding=UTF8"_s, u"--locale=C.UTF-8"_s, u"--locale-provider=icu"_s, u"--icu-locale=ru-RU"_s,
               u"--lc-messages=C"_s, u"--no-sync"_s, u"--no-instructions"_s},
              user, path(u"initdb.log"_s), SIGTERM);
    const std::optional<int> status = waitFor(initdb, 120s);
    if (!status) {
        ::kill(initdb, SIGKILL);
        waitFor(initdb, 10s);
    }
    if (!status || *status != 0) {
        const QString what = status ? u"initdb "_s + statusText(*status) : u"initdb did not finish within 120 s"_s;
        fail(u"the test server was not made: %1\n%2:\n%3"_s.arg(what, path(u"initdb.log"_s),
                                                                tail(path(u"initdb.log"_s))));
    }

    // fsync and full-page writes guard against a crash of the machine, which no test makes; commits
    // stay synchronous, so that a commit that returned survives a killed server.
    // SIGQUIT is an immediate shutdown: the server ends its processes and removes its shared memory.
    postmaster_ = spawn(
        {kBinDir + u"/postgres"_s, u"-D"_s, path(u"data"_s), u"-c"_s, u"listen_addresses="_s, u"-c"_s,
         u"unix_socket_directories="_s + folder_, u"-c"_s, u"port=%1"_s.arg(kPort), u"-c"_s, u"max_connections=50"_s,
         u"-c"_s, u"fsync=off"_s, u"-c"_s, u"full_page_writes=off"_s, u"-c"_s, u"log_line_prefix=%m [%p] %q%u@%d "_s},
        user, path(u"server.log"_s), SIGQUIT);
    waitUntilReady();
}

void PgServer::waitUntilReady() {
    const QByteArray conninfo = uri(u"postgres"_s).toUtf8();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (PQping(conninfo.constData()) != PQPING_OK) {
        if (const std::optional<int> status = waitFor(postmaster_, 0ms)) {
            postmaster_ = 0;
            fail(withLog(u"the test server "_s + statusText(*status) + u" while starting"_s));
        }
        if (std::chrono::steady_clock::now() >= deadline)
            fail(withLog(u"the test server did not accept connections within 60 s"_s));
        std::this_thread::sleep_for(10ms);
    }
}

void PgServer::stop() {
    if (postmaster_ <= 0) return;
    ::kill(postmaster_, SIGQUIT);
    if (!waitFor(postmaster_, 10s)) {
        ::kill(postmaster_, SIGKILL);
        waitFor(postmaster_, 10s);
    }
    postmaster_ = 0;
}

QString PgServer::withLog(const QString& what) const {
    return u"%1\nthe test server's log, %2, ends:\n%3"_s.arg(what, path(u"server.log"_s), tail(path(u"server.log"_s)));
}

QString PgServer::uri(const QString& database, const QString& user) const {
    return u"postgresql:///%1?host=%2&port=%3&user=%4"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(database)),
                                                             QString::fromLatin1(QUrl::toPercentEncoding(folder_, "/")),
                                                             QString::number(kPort),
                                                             QString::fromLatin1(QUrl::toPercentEncoding(user)));
}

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
    const bool failedBefore = ::testing::Test::HasFailure();
    try {
        fill(uri(name));
        if (!failedBefore && ::testing::Test::HasFailure()) fail(u"the template %1 was not filled"_s.arg(name));
    } catch (...) {
        exec(postgres, u"DROP DATABASE "_s + quoted(name) + u" WITH (FORCE)"_s);
        throw;
    }
    exec(postgres, u"ALTER DATABASE "_s + quoted(name) + u" WITH IS_TEMPLATE true ALLOW_CONNECTIONS false"_s);
    templates_.insert(name);
}

void PgServer::dropDatabase(const QString& uri) {
    exec(this->uri(u"postgres"_s), u"DROP DATABASE "_s + quoted(databaseOf(uri)) + u" WITH (FORCE)"_s);
}

QList<QStringList> PgServer::exec(const QString& uri, const QString& sql) { return PgSession(uri).exec(sql); }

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
    if (PQstatus(connection_) != CONNECTION_OK) what = PgServer::instance().withLog(what);
    fail(what);
}
