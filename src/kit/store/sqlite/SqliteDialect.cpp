/*
 * Builds the embedded engine's SQL as text and runs none of it: small pieces for ordering and
 * comparing, whole statements for inserts and result tables, while the column types and the schema
 * itself come from the free functions of the same namespace.
 */
#include "kit/store/sqlite/SqliteDialect.h"

#include "kit/store/SqlText.h"
#include "kit/store/sqlite/SqliteCatalog.h"
#include "kit/store/sqlite/SqliteSchema.h"

using namespace Qt::StringLiterals;

namespace kit::sqlite {

QString SqliteDialect::rowid() const { return u"rowid"_s; }

// Blanks rank below every value in both directions, so a descending list is the exact reverse of
// an ascending one.
QString SqliteDialect::ascending(const QString& column) const { return column + u" NULLS FIRST"_s; }

QString SqliteDialect::descending(const QString& column) const { return column + u" DESC NULLS LAST"_s; }

// With = a null bound to the mark would match no row; this form lets it find the blank ones.
QString SqliteDialect::sameValue(const QString& column) const { return column + u" IS NOT DISTINCT FROM ?"_s; }

QString SqliteDialect::insertReturningRowid(const QString& table, const QStringList& columns) const {
    // The engine's grammar has no empty column list, so a row with no values given needs its own
    // form.
    if (columns.isEmpty()) return u"INSERT INTO %1 DEFAULT VALUES RETURNING rowid"_s.arg(table);
    // Columns a and b give "(a, b) VALUES (?, ?)"; the names go in as they come, already quoted if
    // they need it.
    return u"INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid"_s.arg(table, columns.join(u", "_s),
                                                                    QStringList(columns.size(), u"?"_s).join(u", "_s));
}

QString SqliteDialect::declarationOf(const schema::Column& column) const {
    return sqlite::declarationOf(column.type, column.size);
}

// The table's own row id numbers the rows as they are inserted.
QString SqliteDialect::createResultTable(const QString& name, const QList<ColumnInfo>& columns) const {
    QStringList declarations;
    for (const ColumnInfo& c : columns) declarations.append(sql::quoted(c.name) + u' ' + sqlite::declarationOf(c.type, c.size));
    return u"CREATE TEMP TABLE %1 (%2)"_s.arg(sql::quoted(name), declarations.join(u", "_s));
}

QStringList SqliteDialect::createStatements(const QList<schema::Table>& tables,
                                            const QList<schema::Link>& links) const {
    return sqlite::createStatements(tables, links);
}

}  // namespace kit::sqlite
