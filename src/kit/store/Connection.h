#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "kit/store/Catalog.h"
#include "kit/store/Schema.h"
#include "kit/store/Statement.h"

namespace kit {

// What a statement's result looks like before it runs, and the statement that yields just those
// columns: the engine may leave out what the windows never see (a table's row id brought by "*").
struct QueryShape {
    QList<ColumnInfo> columns;
    int parameters = 0;
    QString select;
};

// How many rows a statement's caller reads: a few, or so many (a report's table, an export) that
// they are fetched a block at a time, inside a transaction.
enum class Rows { Few, Many };

enum class TransactionKind {
    Read,   // sees one state of the data until it ends, however others commit meanwhile
    Write,  // its changes are durable when it commits
};

// What an engine does for one connection. Every failure is raised as a DatabaseError in the kit's
// own words, naming the table the work was for: the engine maps its codes to the kit's refusals.
class Connection {
public:
    virtual ~Connection() = default;

    // Throws DatabaseError about the table when the statement does not prepare.
    virtual std::unique_ptr<Statement> prepare(const QString& sql, const QString& table, Rows rows) = 0;

    virtual void begin(TransactionKind kind, const QString& table) = 0;
    virtual void commit(const QString& table) = 0;
    // Never fails: a transaction that cannot be rolled back is gone already.
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // Whether another connection may have committed since this was last asked.
    virtual bool othersMayHaveCommitted() = 0;

    // A table's columns, key and indexes; none when the table does not exist.
    virtual std::optional<TableInfo> tableInfo(const QString& table) = 0;
    // The columns and parameter count of a statement, checked without running it. Throws
    // DatabaseError unless it is one statement that only reads.
    virtual QueryShape shapeOf(const QString& select) = 0;

    // A connection of its own to the same data, for reads that must see one moment apart from
    // what this one writes meanwhile. What this one checked is not checked again.
    virtual std::unique_ptr<Connection> openAnother() = 0;
    // Asked now and then while a long statement runs; false stops it, and it fails with a
    // DatabaseError. Empty: nothing is asked.
    virtual void setInterrupt(std::function<bool()> keepGoing) = 0;

    // A connection to data that is there already only reads until the data is known to be the
    // program's (its tables and their fields); then it is readied for the program's writes (its
    // journal and durability; throws DatabaseError when it cannot be written), or, opened for
    // reading only, for reads at length. Called before any statement of the caller's is prepared.
    virtual void startWriting() = 0;
    virtual void startReading() = 0;
    // Brings a store made by an earlier version up to this one: the rules it lacks. An engine whose
    // store's schema the program never alters does so only when opened to upgrade, by its owner.
    virtual void upgrade(const QList<schema::Table>& tables, const QList<schema::Link>& links) = 0;
    // A column of the store's tables as the engine declares it, its type as its catalog then names it.
    virtual QString declarationOf(const schema::Column& column) const = 0;
    // The statements that make the tables, their indexes, the store's rules and the change ledger.
    virtual QStringList createStatements(const QList<schema::Table>& tables,
                                         const QList<schema::Link>& links) const = 0;
    // The statement that makes a result table of the connection's own: it goes with the connection,
    // and its row ids number the rows 1, 2, … in the order they are inserted.
    virtual QString createResultTable(const QString& name, const QList<ColumnInfo>& columns) const = 0;
    // One moment of a read's rows (a select and its parameter, if it has one) kept for a clerk to
    // look at for as long as he likes: taken into a result table of this name made afresh, in one
    // statement, in their order; their count. An engine that holds a read's moment at no cost to the
    // writers (a data file, beside its journal) keeps none and returns none: the caller holds a read
    // transaction instead. A server's transaction held that long would hold back every writer's
    // cleaning up, and be ended as an idle one.
    virtual std::optional<int> keepRows(const QString& resultTable, const QList<ColumnInfo>& columns,
                                        const QString& select, const std::optional<QVariant>& parameter) = 0;

    // Where the data is, for messages: "каталога /home/…" or a server's address.
    virtual QString place() const = 0;
};

// Opens a connection to the data at a location (a data directory, a server's address) that an
// alias, named for messages, or a command line gives. Throws DatabaseError, saying what is wrong,
// when the data is missing, unreadable or not the program's; nothing is written.
enum class OpenMode {
    Existing,
    CreateIfMissing,
    Upgrade,  // an existing store, also one an earlier version made, to be brought up to this one
    Reading,  // an existing store, read by one that writes nothing (also on read-only storage)
};
using Connector =
    std::function<std::unique_ptr<Connection>(const QString& location, const QString& alias, OpenMode mode)>;

}  // namespace kit
