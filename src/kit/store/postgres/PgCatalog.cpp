#include "kit/store/postgres/PgCatalog.h"

#include <QHash>
#include <QRegularExpression>

#include "kit/store/postgres/PgSession.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

// "{1,3}" or "1 3": the attribute numbers of a constraint or an index.
QList<int> attributes(const QString& text) {
    QList<int> numbers;
    static const QRegularExpression number(u"\\d+"_s);
    for (auto it = number.globalMatch(text); it.hasNext();) numbers.append(it.next().captured().toInt());
    return numbers;
}

}  // namespace

ColumnInfo columnOfType(const QString& name, const QString& typeName, int size) {
    if (typeName == u"currency"_s) return {name, FieldType::Currency, 0};
    if (typeName == u"date"_s) return {name, FieldType::Date, 0};
    static const QStringList numbers{u"float8"_s, u"float4"_s,  u"int2"_s, u"int4"_s,
                                     u"int8"_s,   u"numeric"_s, u"bool"_s, u"oid"_s};
    if (numbers.contains(typeName)) return {name, FieldType::Float, 0};
    return {name, FieldType::String, size > 0 ? size : 255};
}

int textSize(Session& session, unsigned table, int attribute) {
    const Result r =
        session.run(QByteArray("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE conrelid = $1 "
                               "AND contype = 'c' AND conkey = ARRAY[$2::int2] AND conname LIKE '%\\_len'"),
                    {QByteArray::number(table), QByteArray::number(attribute)}, QString());
    static const QRegularExpression limit(u"<=\\s*\\(?(\\d+)"_s);
    return r.rows() ? limit.match(r.text(0, 0)).captured(1).toInt() : 0;
}

std::optional<TableInfo> readTableInfo(Session& session, const QString& table) {
    const Result named =
        session.run(QByteArray("SELECT c.oid, c.relname FROM pg_class c WHERE c.relkind = 'r' AND "
                               "c.relnamespace = current_schema()::regnamespace AND c.relname = lower($1)"),
                    {table.toUtf8()}, table);
    if (named.rows() == 0) return std::nullopt;
    const QByteArray oid = named.text(0, 0).toUtf8();
    TableInfo info;
    info.name = named.text(0, 1);

    QHash<int, int> positionOf;  // attribute number to column position
    const Result columns = session.run(
        QByteArray("SELECT a.attnum, a.attname, t.typname FROM pg_attribute a JOIN pg_type t ON t.oid = "
                   "a.atttypid WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
        {oid}, table);
    for (int r = 0; r < columns.rows(); ++r) {
        if (columns.text(r, 1) == kRowid) continue;
        const int attribute = columns.text(r, 0).toInt();
        const QString type = columns.text(r, 2);
        const int size = type == u"text"_s ? textSize(session, oid.toUInt(), attribute) : 0;
        positionOf.insert(attribute, int(info.columns.size()));
        info.columns.append(columnOfType(columns.text(r, 1), type, size));
    }

    const Result key = session.run(
        QByteArray("SELECT conkey FROM pg_constraint WHERE conrelid = $1 AND contype = 'u' AND conname = $2"),
        {oid, (info.name + u"_key"_s).toUtf8()}, table);
    if (key.rows())
        for (int attribute : attributes(key.text(0, 0))) info.primaryKey.append(positionOf.value(attribute, -1));

    // The named indexes; the key's own and its order's are the table's, not named.
    const Result indexes = session.run(
        QByteArray("SELECT i.relname, x.indkey FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid WHERE "
                   "x.indrelid = $1 AND NOT x.indisunique AND i.relname <> $2 ORDER BY i.relname"),
        {oid, (info.name + u"_order"_s).toUtf8()}, table);
    for (int r = 0; r < indexes.rows(); ++r) {
        IndexInfo index{indexes.text(r, 0), {}};
        for (int attribute : attributes(indexes.text(r, 1)))
            if (positionOf.contains(attribute)) index.columns.append(positionOf[attribute]);
        if (!index.columns.isEmpty()) info.indexes.append(index);
    }
    return info;
}

}  // namespace kit::postgres
