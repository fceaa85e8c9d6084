#pragma once

#include <QList>
#include <QString>

#include "kit/store/Catalog.h"

namespace kit {

class Dialect;

// A statement's result kept in a table of a connection's own, which goes with the connection, its
// rows numbered 1, 2, … by their row ids in the order they were made: a query cursor's result, and a
// report's moment of a query. What it holds is read by row id.
class ResultTable {
public:
    // A table of a name of its own in the program (kit_result_N), with the columns.
    ResultTable(const Dialect& dialect, const QList<ColumnInfo>& columns);
    // The same table in another engine's words.
    ResultTable(const Dialect& dialect, const ResultTable& same);

    // Its name and columns, as a reader in row-id order reads them.
    const TableInfo& info() const { return info_; }

    QString create() const;
    QString drop() const;
    // Every row of a statement, put in at once.
    QString fillFrom(const QString& select) const;
    // One row put in under its number: the number is bound first, then the values.
    QString insertNumbered() const;
    // Up to a bound count of rows after a bound row number, in their order.
    QString readAfter() const;

private:
    const Dialect& dialect_;
    TableInfo info_;
    QString quotedName_;
    QString columnList_;  // quoted, as statements name them
};

class Statement;

// Every row of a statement, stepped through, put into a result under its number, 1, 2, …: the
// statement's first columns, as many as there are. The insert is the result's insertNumbered(),
// prepared where the result is, which may be another database than the rows come from. Returns how
// many rows there were.
int copyRows(Statement& rows, Statement& insert, int columns);

}  // namespace kit
