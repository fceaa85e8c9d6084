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
// Its offices are set up as an office's administrator sets one up: each database is owned by the
// role kOwner, which makes the tables, and kClerk is a clerk's role, given its rights as
// `tarvelo-db grant` gives them. The superuser only makes databases and roles.
//
// Everything that goes wrong throws std::runtime_error, which fails the running test, with the
// server's words and, when it is the server that failed, the end of its log and where the log is.
class PgServer {
public:
    static inline const QString kSuperuser = PgCluster::kSuperuser;
    static inline const QString kOwner = QStringLiteral("owner");
    static inline const QString kClerk = QStringLiteral("clerk");

    // The server, started on first use, on the main thread (the kernel ends the server's processes
    // with the thread that started them).
    static PgServer& instance();

    // A libpq URI over the socket: postgresql:///DATABASE?host=FOLDER&port=PORT&user=USER.
    QString uri(const QString& database, const QString& user = kSuperuser) const;
    // The same database as another role, over the socket.
    QString asRole(const QString& uri, const QString& user) const { return this->uri(databaseOf(uri), user); }

    // A fresh database with a name of its own, empty or a copy of a template made by makeTemplate,
    // owned by kOwner; its URI as kOwner.
    QString createDatabase(const QString& templateName = {});

    // Creates the database `name`, owned by kOwner, lets `fill` fill it through its URI as kOwner
    // (the fill must close its connections), and makes it a template that accepts no connections.
    // Once per program: a later call with the same name does nothing. A fill that throws or fails
    // the test leaves no template.
    void makeTemplate(const QString& name, const std::function<void(const QString& uri)>& fill);

    // The server listening on the loopback too, over TLS with a certificate for "localhost" signed by
    // a root made for the test: the server starts again so, on the first call, and every URI handed
    // out before is void. `otherRoot` is a root that signed nothing of the server's.
    struct Tls {
        int port = 0;
        QString root, otherRoot;  // certificate files
    };
    const Tls& tls();
    // A socket URI of this server's (its database, user and further parameters) as a URI over the
    // loopback: postgresql://localhost:PORT/DATABASE?user=USER&sslmode=verify-full&sslrootcert=ROOT.
    QString overTls(const QString& socketUri);
    // Whether the loopback listener encrypts; the change has taken effect when this returns.
    void setEncryption(bool on);

    // The database a URI names.
    static QString databaseOf(const QString& uri);

    // Drops the database of a URI, ending its connections.
    void dropDatabase(const QString& uri);

    // Runs SQL on a connection of its own as the URI's user; the rows of its last statement, as
    // text, NULL as a null QString.
    QList<QStringList> exec(const QString& uri, const QString& sql);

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

    QStringList settings() const;

    QString folder_;
    pid_t owner_ = 0;  // the program that made the folder; a forked child never stops its server
    std::optional<Tls> tls_;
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
