#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "kit/store/Catalog.h"
#include "kit/store/TableDesign.h"

namespace kit {

// The SQL that engines write differently, as one engine writes it: the engine-free cursors, readers
// and snapshots ask for these and write the rest of their statements in the words every engine
// reads. Names come quoted (sql::quoted), values as "?" marks.
class Dialect {
public:
    virtual ~Dialect() = default;

    // The column that holds a row's id in every table and result table; the row id orders rows
    // that are equal in an index's columns.
    virtual QString rowid() const = 0;

    // A column as an order term: empty values first going up, last going down.
    virtual QString ascending(const QString& column) const = 0;
    virtual QString descending(const QString& column) const = 0;
    // The ORDER BY terms of an index's columns (quoted), the row id last, in either direction: the
    // one order every cursor, snapshot and export reads a table in.
    QString orderBy(const QStringList& columns, bool descending = false) const;

    // A condition that holds where the column holds the bound value, also where both are empty.
    virtual QString sameValue(const QString& column) const = 0;

    // An insert of the columns' bound values (none: every column its default) whose one row of
    // result is the new row's id.
    virtual QString insertReturningRowid(const QString& table, const QStringList& columns) const = 0;

    // A column of the store's tables as the engine declares it, its type as its catalog then names it.
    virtual QString declarationOf(const schema::Column& column) const = 0;

    // A table of the connection's own that goes with it, whose row ids number its rows 1, 2, … in
    // the order they are inserted.
    virtual QString createResultTable(const QString& name, const QList<ColumnInfo>& columns) const = 0;

    // The statements that make the tables, their indexes, the store's rules and the change ledger.
    virtual QStringList createStatements(const QList<schema::Table>& tables,
                                         const QList<schema::Link>& links) const = 0;
};

}  // namespace kit
