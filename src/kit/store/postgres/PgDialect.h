#pragma once

#include "kit/store/Dialect.h"

namespace kit::postgres {

// The server's SQL: a column of its own for the row id, results in the session's temporary tables,
// and the tables with their rules as PgSchema makes them in the office's schema.
class PgDialect : public Dialect {
public:
    // The schema the office's tables are in, as its connection comes to know it.
    explicit PgDialect(const QString& schema) : schema_(schema) {}

    QString rowid() const override;
    QString ascending(const QString& column) const override;
    QString descending(const QString& column) const override;
    QString sameValue(const QString& column) const override;
    QString insertReturningRowid(const QString& table, const QStringList& columns) const override;
    QString createResultTable(const QString& name, const QList<ColumnInfo>& columns) const override;
    QString declarationOf(const schema::Column& column) const override;
    QStringList createStatements(const QList<schema::Table>& tables, const QList<schema::Link>& links) const override;

private:
    const QString& schema_;
};

}  // namespace kit::postgres
