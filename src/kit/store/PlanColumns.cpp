/*
 * Wraps a plan's statement in a common table expression that renames its columns by position,
 * resolves the requested names to those positions, and selects just them.
 */
#include "kit/store/PlanColumns.h"

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/PlanStatement.h"
#include "kit/store/ReadTransaction.h"

using namespace Qt::StringLiterals;

namespace kit {

// The plan's columns are named by position, since a statement may yield one name twice.
QList<QVariantList> readColumns(const ReadPlan& plan, const QStringList& names) {
    Database& db = Database::byName(plan.database);
    return readingPlan(plan.describe, [&] {
        const PlanStatement statement = db.statementOf(plan);
        QStringList all, wanted;
        for (int i = 0; i < statement.columns.size(); ++i) all.append(u"kit_c%1"_s.arg(i));
        for (const QString& name : names) {
            // The first match wins when names repeat. Names "b", "A" over columns a, b give
            // kit_c1, kit_c0, so values follow the request's order.
            int at = -1;
            for (int i = 0; i < statement.columns.size() && at < 0; ++i)
                if (statement.columns[i].name.compare(name, Qt::CaseInsensitive) == 0) at = i;
            if (at < 0) throw DatabaseError(u"%1: поле %2 не найдено"_s.arg(plan.describe, name));
            wanted.append(all[at]);
        }
        const ReadTransaction reading(db);
        // The line break before the closing bracket keeps a trailing line comment in the statement
        // from swallowing it. One arg call fills all three marks, so a %1 inside the statement's
        // own text stays untouched.
        auto read = db.prepare(u"WITH kit_read (%1) AS (\n%2\n) SELECT %3 FROM kit_read"_s.arg(
            all.join(u", "_s), statement.select, wanted.join(u", "_s)));
        for (int i = 0; i < statement.parameters.size(); ++i) read->bind(i, statement.parameters[i]);
        QList<QVariantList> out;
        while (read->step()) {
            QVariantList row;
            row.reserve(names.size());
            for (int c = 0; c < names.size(); ++c) row.append(read->value(c));
            out.append(row);
        }
        return out;
    });
}

}  // namespace kit
