#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "kit/store/Catalog.h"
#include "kit/store/Connection.h"
#include "kit/store/Statement.h"

namespace kit {

class Database;
class DataSet;
class QueryCursor;
class TableCursor;

// One moment of a cursor's rows, read on a connection of its own: a read transaction begun
// when it is made and held until it goes, so that every read sees the same rows however long
// it lives, while other connections go on writing (WAL). A table cursor's rows come in its
// order; a query cursor's statement runs afresh, its result kept row by row in the order it
// was made, and made only as far as it has been read. An engine that holds no transaction for
// that long (a server) takes the moment's rows into a result of the connection's own at once.
class Snapshot {
public:
    // Asked now and then while a long statement runs; false stops the statement, which then
    // fails with a DatabaseError.
    using KeepGoing = std::function<bool()>;

    // Throws DatabaseError when the cursor's database, table or statement cannot be read.
    explicit Snapshot(const DataSet& cursor, KeepGoing keepGoing = {});
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    int count() const { return count_; }
    const QList<ColumnInfo>& columns() const { return columns_; }
    // The column's position, without regard to letter case; -1 when there is none.
    int columnIndex(const QString& name) const;

    // Rows first .. first + n - 1 (fewer at the end), each its values in column order. Reading
    // on from where the last read ended costs the rows read; a jump costs the distance from the
    // nearer end of a table, or nothing in a query's result.
    QList<QVariantList> rows(int first, int n);

    // A query's result is made up to this many rows more; false once it is complete.
    bool makeMore(int n);

private:
    // A table's rows in the cursor's order: the select up to its order, the order either way.
    struct TableRead {
        QString from, ascending, descending, table;
    };
    TableRead readOf(const TableCursor& table);
    void openTable(const TableRead& read);
    bool keepRows(const QString& select);
    QString resultReading() const;
    void prepareQuery(const QueryCursor& query);
    void openQuery();
    std::unique_ptr<Statement> prepare(const QString& sql, Rows rows = Rows::Few);
    [[noreturn]] void fail(const QString& what) const;
    QVariantList rowOf(const Statement& stmt) const;
    QList<QVariantList> tableRows(int first, int n);
    QList<QVariantList> resultRows(int first, int n);
    void makeUpTo(int rows);

    std::unique_ptr<Database> db_;
    KeepGoing keepGoing_;
    QString table_;  // what the statements read, for the store's messages
    QString describe_;
    QList<ColumnInfo> columns_;
    int count_ = 0;

    // A table: its rows in order from the front (kept open to read on) and from the back.
    std::unique_ptr<Statement> forward_;
    std::unique_ptr<Statement> backward_;
    int forwardNext_ = -1;  // the row the forward statement gives next; -1: not started

    // A query: the statement being made, and its result so far in a result table.
    QVariant param_;
    int paramCount_ = 0;
    QString select_;
    std::unique_ptr<Statement> making_;
    std::unique_ptr<Statement> store_;
    std::unique_ptr<Statement> readResult_;
    QString resultTable_;
    int made_ = 0;
};

}  // namespace kit
