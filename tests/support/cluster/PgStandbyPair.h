#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "PgCluster.h"

// A primary and a streaming standby of a program's own, both on Unix sockets only, each in a folder of
// its own (a, b) under one temporary folder closed to all but the server's user: the primary made by
// initdb, the standby from it by pg_basebackup -R, with synchronous commit, so that a commit the
// primary acknowledges is on the standby's disk. The roles kOwner and kClerk are made on the primary,
// as an office's administrator makes them.
//
// It stands for an office's two server machines: the primary is killed as a machine dies (an
// immediate stop), the standby promoted as its administrator would (pg_promote, and no more waiting
// for a standby that is not there yet), and the old primary brought back as the new one's standby
// from a new base backup. Either node may be the primary; an address that names both reaches
// whichever is.
//
// Everything that goes wrong throws std::runtime_error with the server's words and the end of the
// log concerned.
class PgStandbyPair {
public:
    static inline const QString kOwner = QStringLiteral("owner");
    static inline const QString kClerk = QStringLiteral("clerk");

    // The pair of the program, made and started on first use, on the main thread.
    static PgStandbyPair& instance();
    ~PgStandbyPair();
    PgStandbyPair(const PgStandbyPair&) = delete;
    PgStandbyPair& operator=(const PgStandbyPair&) = delete;

    // A database through both hosts, node a's first:
    // postgresql:///DATABASE?host=FOLDER/a,FOLDER/b&port=P,P&user=USER.
    QString uri(const QString& database, const QString& user) const;
    // The same database on one node only.
    QString nodeUri(int node, const QString& database, const QString& user = PgCluster::kSuperuser) const;
    // A node's host as the address names it, with its port: FOLDER/a:P; its socket's folder and port.
    QString host(int node) const;
    const QString& folder(int node) const { return nodes_[node].folder; }
    int port() const { return port_; }
    // The node's server socket: FOLDER/a/.s.PGSQL.P.
    QString socketPath(int node) const { return nodes_[node].server->socketPath(); }

    // Which node is the primary now, and which the standby.
    int primary() const { return primary_; }
    int standby() const { return 1 - primary_; }
    bool running(int node) const { return nodes_[node].server && nodes_[node].server->running(); }

    // A new database owned by kOwner, on the primary and replayed on the standby, its name.
    QString createDatabase();
    // SQL on a node as the superuser, or another role, in a session of its own: the rows of its last
    // statement as text, NULL as a null QString.
    QList<QStringList> exec(int node, const QString& database, const QString& sql,
                            const QString& user = PgCluster::kSuperuser) const;
    // The same through the psql command, as an administrator checks: its output's lines, unaligned.
    QStringList psql(int node, const QString& database, const QString& sql) const;

    // The primary's machine dies: an immediate stop, its sessions cut.
    void killPrimary();
    // The standby takes over: promoted, and commits no longer wait for a standby until one is back.
    // Returns once it accepts writes.
    void promote();
    // The old primary, dead since a promotion, back as the new primary's standby (made again from it
    // by pg_basebackup), and commits synchronous again.
    void rejoinOldPrimary();
    // Both nodes down at once, and both up again in their roles.
    void stopBoth();
    void startBoth();
    // Back to a primary and its synchronous standby, streaming, whatever a test left.
    void reset();
    // The standby has replayed all that the primary wrote.
    void waitForReplay() const;
    // A node that restarts after a crash of one of its processes accepts connections again.
    void waitUntilAccepting(int node) const;
    // The standby's process that receives the primary's log.
    pid_t walReceiver() const;

private:
    PgStandbyPair();
    struct Node {
        QString folder;
        std::optional<PgCluster> server;
        bool left = false;  // a primary left behind by a promotion: it comes back only as a new standby
    };
    QString dataDir(int node) const { return nodes_[node].folder + QStringLiteral("/data"); }
    QString log(int node) const;
    void start(int node);
    void makeStandby(int node);
    void waitForSyncStandby() const;
    QStringList settings() const;

    QString folder_;
    pid_t owner_ = 0;
    std::array<Node, 2> nodes_;
    int primary_ = 0;
    int port_ = 5432;
    int databases_ = 0;
};
