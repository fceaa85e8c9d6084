/*
 * Answers lookups in a table's description and tidies the names of columns and tables. Names are
 * compared without regard to letter case, in the clash check too.
 */
#include "kit/store/Catalog.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace kit {

int TableInfo::columnIndex(const QString& n) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const IndexInfo* TableInfo::index(const QString& n) const {
    for (const IndexInfo& i : indexes)
        if (i.name.compare(n, Qt::CaseInsensitive) == 0) return &i;
    return nullptr;
}

std::optional<QList<int>> TableInfo::orderStartingWith(int column) const {
    if (!primaryKey.isEmpty() && primaryKey.first() == column) return primaryKey;
    for (const IndexInfo& i : indexes)
        if (!i.columns.isEmpty() && i.columns.first() == column) return i.columns;
    return std::nullopt;
}

QList<ColumnInfo> distinctNames(QList<ColumnInfo> columns) {
    QStringList seen;
    for (ColumnInfo& c : columns) {
        const QString base = c.name;
        // Each candidate is checked against the names already given out, so ID, ID, ID_1 becomes
        // ID, ID_1, ID_1_1.
        for (int k = 1; seen.contains(c.name, Qt::CaseInsensitive); ++k) c.name = base + u'_' + QString::number(k);
        seen.append(c.name);
    }
    return columns;
}

QString storeTableName(const QString& name) {
    QString n = name.trimmed();
    // Blanks go first, or the ending would be missed in "Tovar.DB " with a trailing space.
    if (n.endsWith(u".db"_s, Qt::CaseInsensitive)) n.chop(3);
    return n;
}

}  // namespace kit
