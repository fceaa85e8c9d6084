#pragma once

#include "kit/store/Dialect.h"

namespace kit::sqlite {

// The embedded engine's SQL: the table's own row id, its temporary store for results, and the
// tables with their rules as SqliteSchema makes them.
class SqliteDialect : public Dialect {
public:
    QString rowid() const override;
    QString ascending(const QString& column) const override;
    QString descending(const QString& column) const override;
    QString sameValue(const QString& column) const override;
    QString insertReturningRowid(const QString& table, const QStringList& columns) const override;
    QString declarationOf(const schema::Column& column) const override;
    QString createResultTable(const QString& name, const QList<ColumnInfo>& columns) const override;
    QStringList createStatements(const QList<schema::Table>& tables, const QList<schema::Link>& links) const override;
};

}  // namespace kit::sqlite
