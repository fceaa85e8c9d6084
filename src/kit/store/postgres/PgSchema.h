#pragma once

#include <QList>
#include <QStringList>

#include "kit/store/TableDesign.h"

// The tables as the server makes them, in lower case so that unquoted statements and any client
// reach them: a row id column, texts in the engine's byte order with a length check, numbers that
// refuse what is not finite, one blank key as one value, the rules for every writer as triggers, and
// the change ledger kept and announced by statement triggers.
namespace kit::postgres {

// The version of what the statements make; a database with an older one is refused.
inline constexpr int kSchemaVersion = 1;
// The table that tells the program's database by its version.
inline const QString kSchemaTable = QStringLiteral("kit_schema");

QStringList createStatements(const QList<schema::Table>& tables, const QList<schema::Link>& links);

// What `createStatements` makes but the tables and their data, made afresh over an older database
// and its version raised: run by the database's owner.
QStringList upgradeStatements(const QList<schema::Table>& tables, const QList<schema::Link>& links);

}  // namespace kit::postgres
