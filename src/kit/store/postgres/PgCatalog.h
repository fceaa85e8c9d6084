#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "kit/store/Catalog.h"

namespace kit::postgres {

class Session;

// The name of the column that stands for a table's row id, hidden from the windows.
inline const QString kRowid = QStringLiteral("rowid");

// What the server's catalog says of a table of the current schema: its columns but the row id, with
// their types (money is the domain "currency", a text's size its length check), its key (the unique
// constraint "<table>_key") and its named indexes. None when there is no such table.
std::optional<TableInfo> readTableInfo(Session& session, const QString& table);
// The same of several tables at once, by their names in lower case; those that exist.
QHash<QString, TableInfo> readTableInfos(Session& session, const QStringList& tables);

// The field type of a column of a result, by its type's name and the text size its table gives it.
ColumnInfo columnOfType(const QString& name, const QString& typeName, int size);

// The length a text column's check allows; 0 when it has none.
int textSize(Session& session, unsigned table, int attribute);

}  // namespace kit::postgres
