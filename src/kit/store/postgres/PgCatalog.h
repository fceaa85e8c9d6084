#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "kit/store/Catalog.h"
#include "kit/store/postgres/PgSession.h"

namespace kit::postgres {

// The name of the column that stands for a table's row id, hidden from the windows.
inline const QString kRowid = QStringLiteral("rowid");

// What the server's catalog says of a table of the current schema: its columns but the row id, with
// their types (money is the domain "currency", a text's size its length check), its key (the unique
// constraint "<table>_key") and its named indexes, the table's and its fields' names spelled as the
// store spells them. None when there is no such table.
std::optional<TableInfo> readTableInfo(Session& session, const QString& table);

// The field type of a column of a result, by its type's name and the text size its table gives it.
ColumnInfo columnOfType(const QString& name, const QString& typeName, int size);

// A result's column that is a table's (its table's identifier and its attribute number), as the
// catalog has it: its table's and its own name, its own type (a domain as itself, where a result's
// description gives the base type) and the length its check allows (0: none).
using ColumnOrigin = QPair<unsigned, int>;
struct TableColumn {
    QString table, name;
    QString typeName;
    int size = 0;
};
// Asked for all of them in one statement.
QHash<ColumnOrigin, TableColumn> tableColumns(Session& session, const QList<ColumnOrigin>& columns);

// What readTableInfo says of several tables at once, by their names in lower case; those that
// exist. The reads are queued to go with the next flight, and taken later; the tables' columns as
// tableColumns gives them are put in `origins`, so that a query reading them asks nothing more.
Session::Queued queueTableInfos(Session& session, const QStringList& tables);
QHash<QString, TableInfo> takeTableInfos(Session& session, const Session::Queued& read,
                                         QHash<ColumnOrigin, TableColumn>* origins = nullptr);

}  // namespace kit::postgres
