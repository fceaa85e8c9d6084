#pragma once

#include <QString>
#include <optional>

#include "kit/store/Catalog.h"

struct sqlite3;

// What the engine's schema says of a table, and the column types the store declares.
namespace kit::sqlite {

// A table's description; none when the table does not exist.
std::optional<TableInfo> readTableInfo(sqlite3* handle, const QString& table);

// Maps a declared column type ("FLOAT", "CURRENCY", "DATE", "VARCHAR(17)") to a field type.
ColumnInfo columnFromDeclaration(const QString& name, const QString& declaredType);
QString declarationOf(FieldType type, int size);

}  // namespace kit::sqlite
