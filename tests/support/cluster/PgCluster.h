#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

struct pg_result;

// A PostgreSQL server of a program's own (Debian's PostgreSQL 15): a cluster made by initdb in a
// folder, and its server reached only through a Unix socket in a folder of its own, with trust
// authentication for the superuser `tarvelo`, so the socket's folder must be closed to everybody
// but the server's user (mode 0700). When the program runs as root, initdb and the server run as
// the user `postgres`, as they refuse root. Both start on the main thread and get a signal from the
// kernel when it ends, so that no server outlives the program that started it.
//
// Everything that goes wrong throws std::runtime_error with the server's words and, when it is the
// server that failed, the end of its log and where the log is.
class PgCluster {
public:
    static inline const QString kSuperuser = QStringLiteral("tarvelo");
    // initdb's options for a cluster as an office's: UTF-8 and ICU's Russian order, with messages in
    // English for the log.
    static inline const QStringList kOfficeInitdb = {
        QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--locale-provider=icu"),
        QStringLiteral("--icu-locale=ru-RU"), QStringLiteral("--lc-messages=C")};
    // The setting that starts each log line with its time, process, user and database.
    static inline const QString kLogLinePrefix = QStringLiteral("log_line_prefix=%m [%p] %q%u@%d ");

    // Makes a cluster in `dataDir`, a folder that does not exist yet, with initdb's further options;
    // initdb's output goes to `logPath`.
    static void make(const QString& dataDir, const QStringList& options, const QString& logPath);
    // Runs one of the server's tools (pg_basebackup, pg_rewind, …, named without its folder) as the
    // server's user, with its output appended to `logPath`, and waits for it to end well.
    static void runTool(const QString& tool, const QStringList& args, const QString& logPath);
    // Gives a folder or file the program made to the user the server runs as.
    static void giveToServer(const QString& path);
    // Whether a process runs; a zombie counts as gone, as nobody may reap orphans where it runs.
    static bool alive(pid_t pid);

    // Starts the server of the cluster in `dataDir` with the further settings ("name=value"), its
    // socket in `socketDir` and its log appended to `logPath`, and waits until it accepts connections.
    // The port names the socket, and any TCP listener the settings add.
    PgCluster(const QString& dataDir, const QString& socketDir, const QStringList& settings, const QString& logPath,
              int port = 5432);
    // Stops the server at once, if it still runs. A forked child never stops its parent's server.
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    enum class Stop {
        Immediate,  // the server's processes end at once; its next start recovers from its log
        Fast,       // the server ends its sessions and writes a checkpoint first
    };
    void stop(Stop how);
    // Stops the server as asked and starts it again, waiting until it accepts connections.
    void restart(Stop how);
    // Kills the postmaster alone, as the machine's OOM killer would; its sessions end as they notice.
    // Returns once they have. start() brings the server back.
    void killPostmaster();
    // Starts a stopped server and waits until it accepts connections.
    void start();

    bool running() const { return postmaster_ > 0; }

    // The server's socket: FOLDER/.s.PGSQL.PORT.
    QString socketPath() const;

    // A libpq URI over the socket: postgresql:///DATABASE?host=FOLDER&port=PORT&user=USER.
    QString uri(const QString& database, const QString& user = kSuperuser) const;
    int port() const { return port_; }
    // `what` followed by the end of the server's log and where it is.
    QString withLog(const QString& what) const;
    // A result's rows as texts, NULL as a null QString.
    static QList<QStringList> rows(const pg_result* result);

private:
    void waitUntilReady();

    QStringList command_;
    QString socketDir_;
    QString logPath_;
    int port_;
    pid_t owner_;  // the program that started the server
    pid_t postmaster_ = 0;
};
