#pragma once

#include <QHash>
#include <QList>
#include <QStringList>

#include "kit/store/TableDesign.h"

// The tables as the server makes them, in lower case so that unquoted statements and any client
// reach them: a row id column, texts in the engine's byte order with a length check, numbers that
// refuse what is not finite, one blank key as one value, the rules for every writer as triggers, and
// the change ledger kept and announced by statement triggers, as a record of commits that no two
// writers contend for. Everything is made in one schema of the office's, and the store's functions
// trust nothing of the session that runs them.
namespace kit::postgres {

// The version of what the statements make; a database with an older one is refused.
inline constexpr int kSchemaVersion = 3;
// The table that tells the program's database by its version.
inline const QString kSchemaTable = QStringLiteral("kit_schema");
// The change ledger on the server: a record of commits, one row per write transaction and table it
// changed, and the counts folded in from the record's older rows; the ledger read (schema::kLedger)
// is a view of their sums.
inline const QString kCommits = QStringLiteral("kit_commits");
inline const QString kFolded = QStringLiteral("kit_folded");

// A column's type as the store declares it, and as the catalog then names it.
QString declarationOf(const schema::Column& column);

QStringList createStatements(const QString& schema, const QList<schema::Table>& tables,
                             const QList<schema::Link>& links);

// A rule of the store as the server keeps it: an object of the office's schema (a function, a
// trigger, a table's check or key) by its kind and name, its definition as the catalog shows it,
// and the statements that make it afresh in place of whatever stands under its name.
struct Rule {
    QString kind;  // "function", "trigger", "check", "key"
    QString name;
    QString definition;
    QStringList statements;
};
QList<Rule> rules(const QString& schema, const QList<schema::Table>& tables, const QList<schema::Link>& links);
// The statement that reads what the catalog holds under the rules' names in the schema of the
// session: rows of kind, name and definition, the definition as `Rule::definition` has it.
QString ruleObjectsStatement(const QList<Rule>& rules, const QList<schema::Table>& tables);
// The rules whose object is missing or not as the rule makes it, given the statement's rows by
// kind and name ("trigger tovar_changes_insert").
QList<Rule> rulesNotInPlace(const QList<Rule>& rules, const QHash<QString, QString>& objects);
QString objectKey(const QString& kind, const QString& name);
// A rule as messages name it: "триггер tovar_changes_update".
QString ruleTitle(const Rule& rule);

// What brings an older database up to this version: the rules given (those not in place), the
// indexes and rights it may lack, and its version raised. Run by the database's owner.
QStringList upgradeStatements(const QString& schema, const QList<schema::Table>& tables,
                              const QList<Rule>& rulesToMake);

// A clerk's role gets the five tables' rows (or only their reading), the reading of the version and
// the ledger, the use of the schema and a session's temporary tables, and nothing else; revoking
// takes back what granting gave.
enum class Access { ReadWrite, ReadOnly };
QStringList grantStatements(const QString& schema, const QString& database, const QList<schema::Table>& tables,
                            const QString& role, Access access);
QStringList revokeStatements(const QString& schema, const QString& database, const QList<schema::Table>& tables,
                             const QString& role);

}  // namespace kit::postgres
