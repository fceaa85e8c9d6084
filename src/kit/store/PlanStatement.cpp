/*
 * Turns a plan into one select with its columns and parameter values, either from a statement's
 * shape or built from a table's columns and order.
 */
#include "kit/store/PlanStatement.h"

#include <QStringList>

#include "kit/store/Connection.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace kit {

PlanStatement planStatement(Connection& connection, const ReadPlan& plan) {
    PlanStatement out;
    if (plan.source == ReadPlan::Source::Statement) {
        QueryShape shape;
        if (plan.shape) {
            shape = *plan.shape;
        } else {
            shape = connection.shapeOf(plan.statement);
            // Only a shape fetched here needs this; the one a query cursor puts in its plan
            // already has distinct names.
            shape.columns = distinctNames(shape.columns);
        }
        out.select = sql::withoutClosingSemicolons(shape.select);
        out.columns = shape.columns;
        // A plan may carry more values than the statement has marks: one value with a count of 0
        // leaves none to bind.
        out.parameters = plan.parameters.mid(0, shape.parameters);
        return out;
    }
    out.columns = plan.table.columns;
    QStringList names, order;
    for (const ColumnInfo& c : out.columns) names.append(sql::quoted(c.name));
    for (int c : plan.order) order.append(names[c]);
    out.select = u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(names.join(u", "_s), sql::quoted(plan.table.name),
                                                        connection.dialect().orderBy(order));
    return out;
}

}  // namespace kit
