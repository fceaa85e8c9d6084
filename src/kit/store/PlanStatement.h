#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "kit/store/Catalog.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/ReadPlan.h"

namespace kit {

class Connection;

// A plan's rows as one statement of a connection: a table's columns in the plan's order, or the
// statement as its shape reads just its columns, with the values of the parameters it has.
struct PlanStatement {
    QString select;
    QList<ColumnInfo> columns;  // named as the cursor names them
    QVariantList parameters;
};

// The statement's shape is the one the plan carries, or else the connection's. Throws DatabaseError
// when the statement cannot be checked.
PlanStatement planStatement(Connection& connection, const ReadPlan& plan);

// Runs reads of a plan: a refusal that names no table yet is about what the plan reads.
template <class Work>
decltype(auto) readingPlan(const QString& describe, Work&& work) {
    try {
        return work();
    } catch (const DatabaseError& e) {
        if (!e.awaitsTable()) throw;
        throw DatabaseError(describe + QStringLiteral(": ") + e.text(), e.kind(), e.detail());
    }
}

}  // namespace kit
