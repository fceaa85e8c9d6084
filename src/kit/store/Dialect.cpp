/*
 * Joins an engine's own order terms into one ORDER BY list; without columns, the row id alone
 * remains.
 */
#include "kit/store/Dialect.h"

using namespace Qt::StringLiterals;

namespace kit {

QString Dialect::orderBy(const QStringList& columns, bool down) const {
    QStringList terms;
    for (const QString& c : columns) terms.append(down ? descending(c) : ascending(c));
    terms.append(down ? rowid() + u" DESC"_s : rowid());
    return terms.join(u", "_s);
}

}  // namespace kit
