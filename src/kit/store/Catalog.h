#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "kit/store/FieldType.h"

namespace kit {

struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Float;
    int size = 0;  // characters, for strings
};

struct IndexInfo {
    QString name;
    QList<int> columns;  // positions in the table's columns
};

// What the store knows of one table: its columns with their declared types, key and indexes.
struct TableInfo {
    QString name;
    QList<ColumnInfo> columns;
    QList<int> primaryKey;
    QList<IndexInfo> indexes;
    QStringList declared;  // each column's type as the engine's catalog names it

    // Positions by name, without regard to letter case; -1 when there is none.
    int columnIndex(const QString& name) const;
    const IndexInfo* index(const QString& name) const;
    // The primary key or the first index whose leading column is the given one.
    std::optional<QList<int>> orderStartingWith(int column) const;
};

// What a statement's result looks like before it runs, and the statement that yields just those
// columns: the engine may leave out what the windows never see (a table's row id brought by "*").
struct QueryShape {
    QList<ColumnInfo> columns;
    int parameters = 0;
    QString select;
};

// A statement's columns with every name once: a join may yield one name twice, and the later
// column then gets a suffix ("TID_1").
QList<ColumnInfo> distinctNames(QList<ColumnInfo> columns);

// A table name as the windows write it ("Tovar.DB", "tovar.db") to its name in the store.
QString storeTableName(const QString& name);

}  // namespace kit
