#include "kit/store/Catalog.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "kit/store/SqlText.h"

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

QString storeTableName(const QString& name) {
    QString n = name.trimmed();
    if (n.endsWith(u".db"_s, Qt::CaseInsensitive)) n.chop(3);
    return n;
}

ColumnInfo columnFromDeclaration(const QString& name, const QString& declaredType) {
    const QString t = declaredType.trimmed().toUpper();
    ColumnInfo c{name, FieldType::Float, 0};
    static const QRegularExpression sized(u"^(VAR)?CHAR\\s*\\((\\d+)\\)$"_s);
    if (auto m = sized.match(t); m.hasMatch()) {
        c.type = FieldType::String;
        c.size = m.captured(2).toInt();
    } else if (t == u"CURRENCY"_s || t == u"MONEY"_s) {
        c.type = FieldType::Currency;
    } else if (t == u"DATE"_s) {
        c.type = FieldType::Date;
    } else if (t.contains(u"CHAR"_s) || t.contains(u"TEXT"_s) || t.isEmpty()) {
        c.type = FieldType::String;
        c.size = 255;
    }
    return c;
}

QString declarationOf(FieldType type, int size) {
    switch (type) {
        case FieldType::Float:
            return u"FLOAT"_s;
        case FieldType::Currency:
            return u"CURRENCY"_s;
        case FieldType::Date:
            return u"DATE"_s;
        case FieldType::String:
            return u"VARCHAR(%1)"_s.arg(size);
    }
    return {};
}

std::optional<TableInfo> readTableInfo(const QSqlDatabase& db, const QString& table) {
    QSqlQuery q(db);
    q.prepare(u"SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"_s);
    q.addBindValue(table);
    if (!q.exec() || !q.next()) return std::nullopt;
    TableInfo info;
    info.name = q.value(0).toString();

    // Pragmas take no bound parameters; the name comes from the schema itself and is quoted.
    const QString quoted = sql::quoted(info.name);
    QList<std::pair<int, int>> keyParts;
    q.exec(u"PRAGMA table_info(%1)"_s.arg(quoted));
    while (q.next()) {
        info.columns.append(columnFromDeclaration(q.value(1).toString(), q.value(2).toString()));
        if (int pk = q.value(5).toInt(); pk > 0) keyParts.append({pk, int(info.columns.size() - 1)});
    }
    std::sort(keyParts.begin(), keyParts.end());
    for (const auto& part : keyParts) info.primaryKey.append(part.second);

    QStringList indexNames;
    q.exec(u"PRAGMA index_list(%1)"_s.arg(quoted));
    while (q.next())
        if (q.value(3).toString() == u"c"_s) indexNames.append(q.value(1).toString());
    for (const QString& name : indexNames) {
        IndexInfo index{name, {}};
        q.exec(u"PRAGMA index_info(%1)"_s.arg(sql::quoted(name)));
        while (q.next()) index.columns.append(q.value(1).toInt());
        if (!index.columns.contains(-1) && !index.columns.isEmpty()) info.indexes.append(index);
    }
    std::sort(info.indexes.begin(), info.indexes.end(),
              [](const IndexInfo& a, const IndexInfo& b) { return a.name < b.name; });
    return info;
}

}  // namespace kit
