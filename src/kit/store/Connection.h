#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "kit/store/Catalog.h"
#include "kit/store/Dialect.h"
#include "kit/store/ReadPlan.h"
#include "kit/store/Statement.h"
#include "kit/store/TableDesign.h"

namespace kit {

struct EngineSetup;

// How many rows a statement's caller reads: a few, or so many (a report's table, an export) that
// they are fetched a block at a time, inside a transaction.
enum class Rows { Few, Many };

enum class TransactionKind {
    Read,   // sees one state of the data until it ends, however others commit meanwhile
    Write,  // its changes are durable when it commits
};

// One moment of a read plan's rows, kept apart from the commits that follow for as long as it
// lives, and read by position. Throws DatabaseError, naming what the plan reads, when the rows
// cannot be read.
class KeptRows {
public:
    virtual ~KeptRows() = default;
    virtual int count() const = 0;
    virtual const QList<ColumnInfo>& columns() const = 0;
    // Rows first .. first + n - 1 of the moment, all there (the caller keeps within the count).
    virtual QList<QVariantList> rows(int first, int n) = 0;
    // Work ahead while the clerk looks: up to this many rows more made ready, each step short;
    // false once all are.
    virtual bool makeMore(int n) = 0;
};

// What other connections committed: the tables, in upper case, or every table when the engine
// cannot tell them apart or may have missed some news.
struct OthersCommits {
    bool allTables = false;
    QSet<QString> tables;
    bool any() const { return allTables || !tables.isEmpty(); }
    bool touch(const QString& table) const { return allTables || tables.contains(table.toUpper()); }
};

// What an engine does for one connection. Every failure is raised as a DatabaseError in the kit's
// own words: the engine maps its codes to the kit's refusals, and the work that knows its table
// names it (DatabaseError::about).
class Connection {
public:
    virtual ~Connection() = default;

    // The SQL this engine writes its own way.
    virtual const Dialect& dialect() const = 0;
    // Whether the data is across a network, where an action costs its round trips: reads that do
    // not wait for each other are worth sending together even at some more work for the engine.
    virtual bool acrossNetwork() const = 0;

    // Throws DatabaseError when the statement does not prepare; across a network that is found out
    // at its first run, which throws instead.
    virtual std::unique_ptr<Statement> prepare(const QString& sql, Rows rows) = 0;

    virtual void begin(TransactionKind kind) = 0;
    virtual void commit() = 0;
    // Never fails: a transaction that cannot be rolled back is gone already.
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // What other connections committed since this was last asked, as far as news of it has come;
    // asking sends nothing.
    virtual OthersCommits othersCommitted() = 0;
    // From now on the news of other connections' commits is taken as it comes, while the program
    // waits for the clerk: `came` is called whenever othersCommitted has something new to say, at
    // once, also in the middle of a statement that brought the news along, so it only takes note.
    // Needs the program's event loop.
    virtual void watchOthers(std::function<void()> came) = 0;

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
    // One moment of a plan's rows, kept as this engine keeps a moment best, on this connection,
    // which then serves nothing else. The first `ahead` rows are to be read first (a report's first
    // page): an engine that pays for each exchange reads them with the taking of the moment.
    virtual std::unique_ptr<KeptRows> keep(const ReadPlan& plan, int ahead) = 0;

    // Whether a result table of the connection's own can be made where its data is: a server's
    // standby, which only reads, makes none (see EngineSetup::scratch). Asks on a session made
    // whole first.
    virtual bool keepsResults() { return true; }
    // The connection's own result tables last as long as its session: a number that changes when a
    // server's session is made anew, theirs gone with the old one.
    virtual int session() const { return 0; }

    // A connection to data that is there already only reads until the data is known to be the
    // program's (its tables and their fields); then it is readied for the program's writes (its
    // journal and durability; throws DatabaseError when it cannot be written), or, opened for
    // reading only, for reads at length. Called before any statement of the caller's is prepared.
    virtual void startWriting() = 0;
    virtual void startReading() = 0;
    // Brings a store made by an earlier version up to this one: the rules it lacks. An engine whose
    // store's schema the program never alters does so only when opened to upgrade, by its owner.
    virtual void upgrade(const QList<schema::Table>& tables, const QList<schema::Link>& links) = 0;

    // Where the data is, for messages: "каталога /home/…" or a server's address.
    virtual QString place() const = 0;
};

// Opens a connection to the data at a location (a data directory, a server's address) that an
// alias, named for messages, or a command line gives, for the program whose store the setup
// describes. Throws DatabaseError, saying what is wrong, when the data is missing, unreadable or
// not the program's; nothing is written.
enum class OpenMode {
    Existing,
    CreateIfMissing,
    Upgrade,  // an existing store, also one an earlier version made, to be brought up to this one
    Reading,  // an existing store, read by one that writes nothing (also on read-only storage)
};
using Connector = std::function<std::unique_ptr<Connection>(const EngineSetup& setup, const QString& location,
                                                            const QString& alias, OpenMode mode)>;

}  // namespace kit
