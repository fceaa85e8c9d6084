#include "kit/store/sqlite/SqliteCatalog.h"

#include <QRegularExpression>
#include <algorithm>

#include "kit/store/SqlText.h"
#include "kit/store/sqlite/SqliteStatement.h"

using namespace Qt::StringLiterals;

namespace kit::sqlite {

// Float is the fallback: "INTEGER" ends as Float. The sized pattern goes first, so "varchar(17)"
// gives a String of 17, while "TEXT" or an empty type, as a computed column has, gives a String of
// 255.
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

// Only String uses the size; what is written here reads back through columnFromDeclaration as the
// same type.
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

std::optional<TableInfo> readTableInfo(sqlite3* handle, const QString& table) {
    // The lookup ignores the case of ASCII letters, and the name kept is the schema's spelling,
    // not the caller's.
    SqliteStatement named(handle, u"SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"_s);
    named.bind(0, table);
    if (!named.step()) return std::nullopt;
    TableInfo info;
    info.name = named.value(0).toString();

    // Pragmas take no bound parameters; the name comes from the schema itself and is quoted.
    const QString quoted = sql::quoted(info.name);
    QList<std::pair<int, int>> keyParts;
    SqliteStatement columns(handle, u"PRAGMA table_info(%1)"_s.arg(quoted));
    while (columns.step()) {
        info.columns.append(columnFromDeclaration(columns.value(1).toString(), columns.value(2).toString()));
        info.declared.append(columns.value(2).toString());
        if (int pk = columns.value(5).toInt(); pk > 0) keyParts.append({pk, int(info.columns.size() - 1)});
    }
    std::sort(keyParts.begin(), keyParts.end());
    for (const auto& part : keyParts) info.primaryKey.append(part.second);

    QStringList indexNames;
    SqliteStatement indexes(handle, u"PRAGMA index_list(%1)"_s.arg(quoted));
    // Origin "c" marks indexes made by CREATE INDEX; those the engine makes for a primary key or
    // UNIQUE constraint are left out.
    while (indexes.step())
        if (indexes.value(3).toString() == u"c"_s) indexNames.append(indexes.value(1).toString());
    for (const QString& name : indexNames) {
        IndexInfo index{name, {}};
        SqliteStatement parts(handle, u"PRAGMA index_info(%1)"_s.arg(sql::quoted(name)));
        while (parts.step()) index.columns.append(parts.value(1).toInt());
        if (!index.columns.contains(-1) && !index.columns.isEmpty()) info.indexes.append(index);
    }
    std::sort(info.indexes.begin(), info.indexes.end(),
              [](const IndexInfo& a, const IndexInfo& b) { return a.name < b.name; });
    return info;
}

}  // namespace kit::sqlite
