#pragma once

#include <sys/types.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "PgCluster.h"

struct pg_conn;

// A throwaway PostgreSQL server of the test program's own (a PgCluster): made by initdb in a
// temporary folder, reached only through a Unix socket in that folder (mode 0700, owned by the
// server's user). It starts on first use and stops when the program ends; if the program is killed,
// the server gets a signal from the kernel and shuts down, and the next test program that starts a
// server removes the folder left behind.
//
// Everything that goes wrong throws std::runtime_error, which fails the running test, with the
// server's words and, when it is the server that failed, the end of its log and where the log is.
class PgServer {
public:
    static inline const QString kSuperuser = PgCluster::kSuperuser;

    // The server, started on first use, on the main thread (the kernel ends the server's processes
    // with the thread that started them).
    static PgServer& instance();

    // A libpq URI over the socket: postgresql:///DATABASE?host=FOLDER&port=5432&user=USER.
    QString uri(const QString& database, const QString& user = kSuperuser) const;

    // A fresh database with a name of its own, empty or a copy of a template made by makeTemplate,
    // owned by the superuser; its URI.
    QString createDatabase(const QString& templateName = {});

    // Creates the database `name`, lets `fill` fill it through its URI (the fill must close its
    // connections), and makes it a template that accepts no connections. Once per program: a later
    // call with the same name does nothing. A fill that throws or fails the test leaves no template.
    void makeTemplate(const QString& name, const std::function<void(const QString& uri)>& fill);

    // The database a URI names.
    static QString databaseOf(const QString& uri);

    // Drops the database of a URI, ending its connections.
    void dropDatabase(const QString& uri);

    // Runs SQL on a connection of its own as the URI's user; the rows of its last statement, as
    // text, NULL as a null QString.
    QList<QStringList> exec(const QString& uri, const QString& sql);

    // The server itself, for the tests that stop, restart or kill it, or reach it through a relay.
    PgCluster& cluster() { return *cluster_; }

    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

private:
    friend class PgSession;
    PgServer() = default;
    void start();
    // `what` followed by the end of the server's log and where it is.
    QString withLog(const QString& what) const { return cluster_->withLog(what); }
    QString path(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

    QString folder_;
    pid_t owner_ = 0;  // the program that made the folder; a forked child never stops its server
    std::optional<PgCluster> cluster_;
    QString failure_;
    int databases_ = 0;
    QSet<QString> templates_;
};

// A connection kept open as the URI's user, for what must last between statements: a transaction
// holding a lock, a second clerk's session. Throws as PgServer does.
class PgSession {
public:
    explicit PgSession(const QString& uri);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // The rows of the last statement, as PgServer::exec returns them.
    QList<QStringList> exec(const QString& sql);

private:
    QString uri_;
    pg_conn* connection_;
};
