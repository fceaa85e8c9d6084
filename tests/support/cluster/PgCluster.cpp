/*
 * Runs a private PostgreSQL server as child processes: spawn forks and executes a command, waitFor
 * polls for its end, and both runTool and start are built on the two. Failures reach the caller as
 * std::runtime_error, mostly with the end of the log. The state to keep right is postmaster_:
 * above zero while a server is held, zero once it is gone, which is what lets start and stop be
 * called when there is nothing to do. The cluster is made first, then the object is constructed,
 * and that returns only when the server answers.
 */
#include "PgCluster.h"

#include <fcntl.h>
#include <grp.h>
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

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The kernel ends the server's processes with the thread that started them.
void requireMainThread() {
    // On Linux only the main thread's id equals the process id. A server started from a worker
    // thread would be signalled when that worker ended, though the program ran on.
    if (::gettid() != ::getpid()) fail(u"a server of the program's own starts on the main thread"_s);
}

// The ids count only when change is true; the zeros are root's own ids.
struct ServerUser {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

ServerUser serverUser() {
    if (::geteuid() != 0) return {};
    const passwd* postgres = ::getpwnam("postgres");
    if (!postgres) fail(u"the program runs as root, and there is no user postgres to run its server"_s);
    return {true, postgres->pw_uid, postgres->pw_gid};
}

// A child running `command` as the server's user, with its output appended to `logPath`. It gets
// `deathSignal` when the thread that started it ends, so that it never outlives the program.
pid_t spawn(const QStringList& command, const QString& logPath, int deathSignal) {
    const ServerUser user = serverUser();
    // Converted before the fork, because allocating memory in the child is not async-signal-safe.
    // args owns the bytes that argv points to, so it has to live until execve.
    std::vector<QByteArray> args;
    for (const QString& arg : command) args.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // This is the child's whole environment: PG variables and locale settings of the program do
    // not reach the server or the tools.
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path, nullptr};

    // Opened before the child changes its user, so the server can write to the log through the
    // descriptor even where its user could not open the path. dup2 makes copies without the
    // close-on-exec flag, and those stay open as its output.
    const int log = ::open(logPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0) fail(u"cannot make %1: %2"_s.arg(logPath, errnoText()));
    int report[2];
    // Close-on-exec lets the pipe tell success from failure: a successful execve closes the
    // child's write end, so the parent reads 0 bytes, while a failed step first sends its errno,
    // one whole int.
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
        // If the parent ended between fork and prctl, no death signal would ever come; a different
        // parent id shows that.
        if (::getppid() != parent) ::_exit(127);
        // Blocked and ignored signals survive execve, so without this the server could be deaf to
        // the signals that stop() sends.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGCHLD, SIGUSR1, SIGUSR2}) ::signal(sig, SIG_DFL);
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execve(argv[0], argv.data(), envp);
        // Reached only when execve failed, as it does not return otherwise.
        const int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    // The closes below may overwrite errno. The parent's own write end has to be closed before the
    // read, or the read would never see the end of the pipe after a good start.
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
    // The child has reported an error and is exiting; it is reaped here because the caller never
    // learns its pid.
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
    // The child is asked for before the deadline is looked at, so a timeout of 0 ms still checks
    // once; waitUntilReady relies on that.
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
    // A final newline makes an empty last entry, which counts: 100 lines split into 101 entries,
    // mid(61) keeps 40 of them, so 39 lines of text are shown.
    if (lines.size() > kLines) lines = lines.mid(lines.size() - kLines);
    return lines.join(u'\n');
}

}  // namespace

void PgCluster::make(const QString& dataDir, const QStringList& options, const QString& logPath) {
    try {
        // The superuser named here is the one uri() connects as by default.
        runTool(u"initdb"_s,
                QStringList{u"-D"_s, dataDir, u"-U"_s, kSuperuser, u"--auth=trust"_s, u"--no-instructions"_s} + options,
                logPath);
    } catch (const std::runtime_error& e) {
        fail(u"the server's cluster was not made: "_s + QString::fromStdString(e.what()));
    }
}

void PgCluster::runTool(const QString& tool, const QStringList& args, const QString& logPath) {
    requireMainThread();
    const pid_t pid = spawn(QStringList{kBinDir + u'/' + tool} + args, logPath, SIGTERM);
    const std::optional<int> status = waitFor(pid, 120s);
    if (!status) {
        ::kill(pid, SIGKILL);
        // Reaps the killed tool. status stays empty, which is how the message below tells a
        // timeout from a bad exit.
        waitFor(pid, 10s);
    }
    if (!status || *status != 0) {
        const QString what = status ? tool + u' ' + statusText(*status) : tool + u" did not finish within 120 s"_s;
        fail(u"%1\n%2:\n%3"_s.arg(what, logPath, tail(logPath)));
    }
}

// Does nothing unless the program runs as root. Only the path itself changes hands, not what a
// folder already holds.
void PgCluster::giveToServer(const QString& path) {
    const ServerUser user = serverUser();
    if (user.change && ::chown(path.toLocal8Bit().constData(), user.uid, user.gid) != 0)
        fail(u"cannot give %1 to the user postgres: %2"_s.arg(path, errnoText()));
}

bool PgCluster::alive(pid_t pid) {
    // Signal 0 only tests for the process; an error other than ESRCH, such as a lack of
    // permission, still means that it exists.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return false;
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    // The name in parentheses may itself hold spaces or brackets, so the last ") " is sought. In
    // "812 (postgres) Z 1" the letter after it is Z, a zombie.
    const qsizetype afterName = text.lastIndexOf(") ");
    return afterName < 0 || text.mid(afterName + 2, 1) != "Z";
}

// SIGQUIT, the death signal, is an immediate shutdown: the server ends its processes and removes its
// shared memory.
PgCluster::PgCluster(const QString& dataDir, const QString& socketDir, const QStringList& settings,
                     const QString& logPath, int port)
    : command_{kBinDir + u"/postgres"_s,
               u"-D"_s,
               dataDir,
               u"-c"_s,
               u"listen_addresses="_s,
               u"-c"_s,
               u"unix_socket_directories="_s + socketDir,
               u"-c"_s,
               u"port=%1"_s.arg(port)},
      socketDir_(socketDir),
      logPath_(logPath),
      port_(port),
      owner_(::getpid()) {
    // These come after the fixed settings, and PostgreSQL lets the later of two equal names win,
    // so a caller can override listen_addresses.
    for (const QString& setting : settings) command_ << u"-c"_s << setting;
    start();
}

void PgCluster::start() {
    requireMainThread();
    if (postmaster_ > 0) return;
    postmaster_ = spawn(command_, logPath_, SIGQUIT);
    // When the constructor's call throws, the destructor does not run, so the server has to be
    // stopped here.
    try {
        waitUntilReady();
    } catch (...) {
        stop(Stop::Immediate);
        throw;
    }
}

void PgCluster::restart(Stop how) {
    stop(how);
    start();
}

// The server's processes are the postmaster's children; once it is gone they are nobody's to
// wait for, so they are watched until they end. Stopped first, it forks none meanwhile.
void PgCluster::killPostmaster() {
    if (postmaster_ <= 0) return;
    ::kill(postmaster_, SIGSTOP);
    // Collected while the postmaster still exists: after its death the kernel gives its children
    // another parent, and the comparison below would miss them.
    QList<pid_t> children;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/%1/stat"_s.arg(entry));
        if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // After the name come the state and the parent's pid: "812 (postgres) S 790" gives
        // fields[1] as 790.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(") ") + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == postmaster_) children.append(entry.toInt());
    }
    ::kill(postmaster_, SIGKILL);
    waitFor(postmaster_, 10s);
    postmaster_ = 0;
    // One deadline covers all the children together.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (pid_t child : children)
        while (alive(child) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
}

QString PgCluster::socketPath() const { return socketDir_ + u"/.s.PGSQL.%1"_s.arg(port_); }

PgCluster::~PgCluster() { stop(Stop::Immediate); }

void PgCluster::waitUntilReady() {
    const QByteArray conninfo = uri(u"postgres"_s).toUtf8();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (PQping(conninfo.constData()) != PQPING_OK) {
        // Asked on each turn, so that a server that dies at once is reported without waiting out
        // the minute. It is already reaped, and the zero below keeps stop() from signalling a pid
        // that is no longer ours.
        if (const std::optional<int> status = waitFor(postmaster_, 0ms)) {
            postmaster_ = 0;
            fail(withLog(u"the server "_s + statusText(*status) + u" while starting"_s));
        }
        if (std::chrono::steady_clock::now() >= deadline)
            fail(withLog(u"the server did not accept connections within 60 s"_s));
        std::this_thread::sleep_for(10ms);
    }
}

void PgCluster::stop(Stop how) {
    // A forked child holds a copy of this object, but its own pid differs from owner_.
    if (postmaster_ <= 0 || ::getpid() != owner_) return;
    ::kill(postmaster_, how == Stop::Fast ? SIGINT : SIGQUIT);
    // A fast stop gets longer, as it has a checkpoint to write; a server that outlasts its time is
    // killed.
    if (!waitFor(postmaster_, how == Stop::Fast ? 60s : 10s)) {
        ::kill(postmaster_, SIGKILL);
        waitFor(postmaster_, 10s);
    }
    postmaster_ = 0;
}

QString PgCluster::withLog(const QString& what) const {
    return u"%1\nthe server's log, %2, ends:\n%3"_s.arg(what, logPath_, tail(logPath_));
}

QString PgCluster::uri(const QString& database, const QString& user) const {
    // All the values go in with one arg call, so an encoded one such as %20 is not taken for a
    // placeholder. The folder keeps its slashes, as libpq knows a socket folder by the leading
    // one.
    return u"postgresql:///%1?host=%2&port=%3&user=%4"_s.arg(
        QString::fromLatin1(QUrl::toPercentEncoding(database)),
        QString::fromLatin1(QUrl::toPercentEncoding(socketDir_, "/")), QString::number(port_),
        QString::fromLatin1(QUrl::toPercentEncoding(user)));
}

// The texts are copied, so the caller, who still owns the result, may clear it afterwards.
QList<QStringList> PgCluster::rows(const pg_result* result) {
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
