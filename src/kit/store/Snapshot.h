#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "kit/store/Catalog.h"
#include "kit/store/Connection.h"

namespace kit {

class Database;
class DataSet;

// One moment of a cursor's rows, read by its read plan on a connection of its own, so that every
// read sees the same rows however long it lives while other connections go on writing. How the
// moment is kept is the engine's (Connection::keep). The cursor need not be open.
class Snapshot {
public:
    // Asked now and then while a long statement runs; false stops the statement, which then
    // fails with a DatabaseError.
    using KeepGoing = std::function<bool()>;

    // Throws DatabaseError when the cursor's database, table or statement cannot be read. The first
    // `ahead` rows are the first read (a report's first page), taken with the moment where that
    // saves a round trip to a server.
    explicit Snapshot(const DataSet& cursor, KeepGoing keepGoing = {}, int ahead = 0);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    int count() const { return rows_->count(); }
    const QList<ColumnInfo>& columns() const { return rows_->columns(); }
    // The column's position, without regard to letter case; -1 when there is none.
    int columnIndex(const QString& name) const;

    // Rows first .. first + n - 1 (fewer at the end), each its values in column order. Reading
    // on from where the last read ended costs the rows read; a jump costs the distance from the
    // nearer end of a table, or nothing in a query's result. A server's rows come a block of
    // thousands at a time.
    QList<QVariantList> rows(int first, int n);

    // A query's result is made up to this many rows more; false once it is complete.
    bool makeMore(int n) { return rows_->makeMore(n); }

private:
    std::unique_ptr<Database> db_;
    std::unique_ptr<KeptRows> rows_;
};

}  // namespace kit
