#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "kit/store/FieldType.h"

class QSqlDatabase;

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

    // Positions by name, without regard to letter case; -1 when there is none.
    int columnIndex(const QString& name) const;
    const IndexInfo* index(const QString& name) const;
    // The primary key or the first index whose leading column is the given one.
    std::optional<QList<int>> orderStartingWith(int column) const;
};

// A table name as the windows write it ("Tovar.DB", "tovar.db") to its name in the store.
QString storeTableName(const QString& name);

// Reads a table's description; nullopt when the table does not exist.
std::optional<TableInfo> readTableInfo(const QSqlDatabase& db, const QString& table);

// Maps a declared column type ("FLOAT", "CURRENCY", "DATE", "VARCHAR(17)") to a field type.
ColumnInfo columnFromDeclaration(const QString& name, const QString& declaredType);
QString declarationOf(FieldType type, int size);

}  // namespace kit
