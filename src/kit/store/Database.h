#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "kit/store/Catalog.h"
#include "kit/store/Connection.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/PlanStatement.h"
#include "kit/store/Statement.h"

namespace kit {

// A connection to the data of one location (a data directory, a server), through whichever engine
// holds it. The alias connection is made by the first cursor that names the alias and is shared by
// all of them; named connections stand apart.
class Database {
public:
    // The connection for a database name: a named connection when one is defined, else an alias.
    // Throws DatabaseError when the alias is undefined or its data is missing or not the program's.
    static Database& byName(const QString& name);
    // Defines a named connection over an alias and opens it at once.
    static Database& openNamed(const QString& name, const QString& alias);
    // Opens the data at a location directly (the admin tool); a store that is not there yet is
    // made when asked, and then holds no tables until they are created: a store that holds any of
    // them is refused.
    static std::unique_ptr<Database> open(const QString& location, OpenMode mode);
    // Closes every shared connection (at the program's end, and between tests).
    static void closeAll();
    // From now on every shared connection takes the news of other connections' commits as it comes
    // (see Connection::watchOthers), and `news` is called whenever some came, or this program wrote:
    // at once, also in the middle of a statement, so it only takes note. Needs the event loop.
    static void followOthers(std::function<void()> news);
    // A second connection to this one's data, for reads that must see one moment apart from what
    // this connection writes meanwhile. The data was checked when this one opened: the reader takes
    // its catalog and checks nothing again.
    std::unique_ptr<Database> openReader();

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The SQL this connection's engine writes its own way.
    const Dialect& dialect() const { return connection_->dialect(); }
    bool acrossNetwork() const { return connection_->acrossNetwork(); }

    // A statement of this connection prepared at its first use and kept, reset, for the next.
    // Throws DatabaseError when it does not prepare.
    Statement& prepared(const QString& sql);
    // A statement of the caller's own.
    std::unique_ptr<Statement> prepare(const QString& sql, Rows rows = Rows::Few);
    // Runs a statement that returns no rows.
    void run(const QString& sql);

    void begin(TransactionKind kind) { connection_->begin(kind); }
    void commit() { connection_->commit(); }
    void rollback() { connection_->rollback(); }
    bool inTransaction() const { return connection_->inTransaction(); }
    QueryShape shapeOf(const QString& select) { return connection_->shapeOf(select); }
    // A plan's rows as one statement of this connection.
    PlanStatement statementOf(const ReadPlan& plan) { return planStatement(*connection_, plan); }
    void setInterrupt(std::function<bool()> keepGoing) { connection_->setInterrupt(std::move(keepGoing)); }
    // One moment of a plan's rows, kept on this connection (a reader of its own, see openReader).
    std::unique_ptr<KeptRows> keep(const ReadPlan& plan, int ahead) { return connection_->keep(plan, ahead); }
    // Where a result table of the connection's own can be made, and for how long it lasts (see
    // Connection::keepsResults and session).
    bool keepsResults() { return connection_->keepsResults(); }
    int session() const { return connection_->session(); }
    // A private temporary database of its own for results that a connection cannot keep, gone with
    // the object.
    static std::unique_ptr<Database> scratch();
    // Where the data is, for messages: "каталога /home/…" or a server's address.
    QString place() const { return connection_->place(); }

    // Runs work for a table: a refusal that names no table yet is about this one, named as the
    // program's design writes it (a server keeps names in lower case).
    template <class Work>
    static decltype(auto) forTable(const QString& table, Work&& work) {
        try {
            return work();
        } catch (const DatabaseError& e) {
            if (!e.awaitsTable()) throw;
            throw e.about(designName(table));
        }
    }

    // The description of a table named with or without ".DB", in any letter case. Throws
    // DatabaseError when there is none.
    const TableInfo& table(const QString& name);
    bool hasTable(const QString& name);

    // Runs a change of a table as one transaction that is durable when it returns; on any failure
    // nothing is written and the store's refusal is raised as a DatabaseError about the table.
    void write(const QString& table, const std::function<void()>& change);
    // The same for a change of several tables (making them, copying an office), whose refusals say
    // their table where the change knows it.
    void write(const std::function<void()>& change);

    // Changes to a table by any writer, so that cursors over it know when their rows are stale; a
    // commit to another table leaves it as it was.
    quint64 version(const QString& table);

    // The reads of one gesture of the clerk (a window activated, a move and the details that follow
    // it, the open windows brought up to date): while one is held, each connection looks once at the
    // news of others' commits, and what it reads from the ledger meanwhile stands on that look, so
    // that the gesture's cursors see one state of the data. Gestures nest; the outermost counts.
    class Gesture {
    public:
        Gesture();
        ~Gesture();
        Gesture(const Gesture&) = delete;
        Gesture& operator=(const Gesture&) = delete;
    };

    // The change ledger's row of a table: its changes and its rows, exact and read in one lookup.
    // None for a table the ledger does not keep.
    struct Ledger {
        quint64 changes = 0;
        int rows = 0;
    };
    const Ledger* ledger(const QString& table);

private:
    Database(const QString& location, const QString& alias, OpenMode mode);
    Database(std::unique_ptr<Connection> connection, const Database& source);
    explicit Database(std::unique_ptr<Connection> connection);
    void checkTables();
    void refuseTablesThere();
    void touch(const QString& table);
    void watchOthers();
    static QString designName(const QString& table);

    std::unique_ptr<Connection> connection_;
    QString location_;
    QHash<QString, TableInfo> tables_;
    QHash<QString, Ledger> ledger_;                             // by table name in upper case
    quint64 othersCommits_ = 0;                                 // how often other connections were seen to commit
    quint64 gestureAsked_ = 0;                                  // the gesture in which they were last asked after
    std::map<QString, std::unique_ptr<Statement>> statements_;  // by their text
    bool ledgerStale_ = true;
    QSet<QString> staleTables_;  // in the ledger as read, by others' commits since: in upper case
    bool ledgerKept_ = true;
};

}  // namespace kit
