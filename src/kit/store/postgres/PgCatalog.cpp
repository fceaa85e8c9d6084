/*
 * Turns rows of the server's system catalog into the store's descriptions of tables and columns.
 * For whole tables, queueTableInfos sends three statements and takeTableInfos joins their results
 * in memory by table name and attribute number; readTableInfo runs the pair for a single table.
 * For the columns of a query's result, tableColumns asks by table identifier and attribute number
 * instead. Both ways read a text's length out of its check's definition, and takeTableInfos can
 * fill the same map that tableColumns returns.
 */
#include "kit/store/postgres/PgCatalog.h"

#include <QHash>
#include <QRegularExpression>

#include "kit/store/SqlText.h"
#include "kit/store/postgres/PgSession.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

// "{1,3}" or "1 3": the attribute numbers of a constraint or an index.
QList<int> attributes(const QString& text) {
    // Each run of digits is one number, in the order written, so "{1,3}" and "1 3" both give 1, 3.
    // Text without digits gives an empty list.
    QList<int> numbers;
    static const QRegularExpression number(u"\\d+"_s);
    for (auto it = number.globalMatch(text); it.hasNext();) numbers.append(it.next().captured().toInt());
    return numbers;
}

// The length a text column's check "<table>_<column>_len" allows, from the check's text.
int sizeOfCheck(const QString& definition) {
    // The optional bracket lets both "<= 40" and "<= (40" give 40. Without a match the capture is
    // empty and toInt makes it 0, which callers read as no length.
    static const QRegularExpression limit(u"<=\\s*\\(?(\\d+)"_s);
    return limit.match(definition).captured(1).toInt();
}

}  // namespace

// The size counts only for text, where 0 or less becomes 255. A type name not listed here also
// becomes text.
ColumnInfo columnOfType(const QString& name, const QString& typeName, int size) {
    if (typeName == u"currency"_s) return {name, FieldType::Currency, 0};
    if (typeName == u"date"_s) return {name, FieldType::Date, 0};
    static const QStringList numbers{u"float8"_s, u"float4"_s,  u"int2"_s, u"int4"_s,
                                     u"int8"_s,   u"numeric"_s, u"bool"_s, u"oid"_s};
    if (numbers.contains(typeName)) return {name, FieldType::Float, 0};
    return {name, FieldType::String, size > 0 ? size : 255};
}

// The identifiers and numbers travel as two parallel arrays that unnest pairs up again: (16400, 1)
// and (16400, 3) go as "{16400,16400}" and "{1,3}". A pair the catalog does not have is simply
// absent from the answer.
QHash<ColumnOrigin, TableColumn> tableColumns(Session& session, const QList<ColumnOrigin>& columns) {
    QStringList tables, attributes;
    for (const ColumnOrigin& c : columns) {
        tables.append(QString::number(c.first));
        attributes.append(QString::number(c.second));
    }
    const Result r = session.run(
        QByteArray("SELECT a.attrelid, a.attnum, c.relname, a.attname, y.typname, (SELECT pg_get_constraintdef(k.oid) "
                   "FROM pg_constraint k WHERE k.conrelid = a.attrelid AND k.contype = 'c' AND k.conkey = "
                   "ARRAY[a.attnum] AND k.conname LIKE '%\\_len') FROM pg_attribute a JOIN pg_class c ON c.oid = "
                   "a.attrelid JOIN pg_type y ON y.oid = a.atttypid "
                   "WHERE (a.attrelid, a.attnum) IN (SELECT * FROM unnest($1::oid[], $2::int2[]))"),
        {(u'{' + tables.join(u',') + u'}').toUtf8(), (u'{' + attributes.join(u',') + u'}').toUtf8()});
    QHash<ColumnOrigin, TableColumn> found;
    for (int row = 0; row < r.rows(); ++row)
        found.insert({r.text(row, 0).toUInt(), r.text(row, 1).toInt()},
                     {r.text(row, 2), r.text(row, 3), r.text(row, 4), sizeOfCheck(r.text(row, 5))});
    return found;
}

// Three plain statements sent at once, which a server plans faster than one that joins them: the
// columns, the keys and length checks, and the named indexes. The key's own index and its order's
// are the table's, not named.
Session::Queued queueTableInfos(Session& session, const QStringList& tables) {
    // Names are compared with relname as plain strings, so they must be in lower case here. At
    // least one is needed, since PostgreSQL takes no empty IN ().
    QStringList names;
    for (const QString& t : tables) names.append(sql::literal(t.toLower()));
    const QString ours =
        u"c.relkind = 'r' AND c.relnamespace = current_schema()::regnamespace AND c.relname IN (%1)"_s.arg(
            names.join(u", "_s));
    // takeTableInfos reads the results by position, so the order of the statements must stay.
    // Sorting by attribute number gives the columns their order. The backslash makes the
    // underscore of "_len" literal, where LIKE would otherwise match any character.
    return session.queueAll(
        {u"SELECT c.relname, a.attnum, a.attname, y.typname, c.oid, CASE WHEN y.typtype = 'd' AND y.typnamespace = "
         u"c.relnamespace THEN y.typname ELSE format_type(a.atttypid, a.atttypmod) END || CASE WHEN a.attcollation "
         u"<> y.typcollation THEN ' COLLATE ' || quote_ident(o.collname) ELSE '' END FROM pg_attribute a "
         u"JOIN pg_class c ON c.oid = a.attrelid JOIN pg_type y ON y.oid = a.atttypid LEFT JOIN pg_collation o "
         u"ON o.oid = a.attcollation WHERE %1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY 1, 2"_s.arg(ours),
         u"SELECT c.relname, k.contype, k.conkey::text, CASE k.contype WHEN 'c' THEN pg_get_constraintdef(k.oid) END "
         u"FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid WHERE %1 AND (k.contype = 'u' AND "
         u"k.conname = c.relname || '_key' OR k.contype = 'c' AND k.conname LIKE '%\\_len')"_s.arg(ours),
         u"SELECT c.relname, i.relname, x.indkey::text FROM pg_index x JOIN pg_class c ON c.oid = x.indrelid "
         u"JOIN pg_class i ON i.oid = x.indexrelid WHERE %1 AND NOT x.indisunique AND "
         u"i.relname <> c.relname || '_order' ORDER BY 1, 2"_s.arg(ours)});
}

QHash<QString, TableInfo> takeTableInfos(Session& session, const Session::Queued& read,
                                         QHash<ColumnOrigin, TableColumn>* origins) {
    // The columns must be read first: the keys, checks and indexes are resolved through the
    // positions and identifiers gathered from them.
    const std::vector<Result> r = session.takeAll(read);
    QHash<QString, TableInfo> infos;
    QHash<QString, QHash<int, int>> positionOf;  // by table: attribute number to column position
    QHash<QString, unsigned> oidOf;
    const Result& columns = r[0];
    for (int row = 0; row < columns.rows(); ++row) {
        const QString table = columns.text(row, 0), name = columns.text(row, 2);
        const int attribute = columns.text(row, 1).toInt();
        oidOf.insert(table, columns.text(row, 4).toUInt());
        // Entered before the row id is skipped, so that a query reading it finds its origin too.
        // The size stays 0 until a check supplies one.
        if (origins) origins->insert({oidOf[table], attribute}, {table, name, columns.text(row, 3), 0});
        TableInfo& info = infos[table];
        const schema::Table* designed = schema::find(session.design(), table);
        info.name = designed ? designed->name : table;
        if (name == kRowid) continue;
        // Attribute numbers have gaps where a column was dropped or is the row id: with rowid as 1
        // and 3 dropped, attributes 2 and 4 stand at positions 0 and 1.
        positionOf[table].insert(attribute, int(info.columns.size()));
        const schema::Column* field = schema::findField(session.design(), table, name);
        info.columns.append(columnOfType(field ? field->name : name, columns.text(row, 3), 0));
        info.declared.append(columns.text(row, 5));
    }
    const Result& constraints = r[1];
    for (int row = 0; row < constraints.rows(); ++row) {
        TableInfo& info = infos[constraints.text(row, 0)];
        const QHash<int, int>& positions = positionOf[constraints.text(row, 0)];
        const QList<int> key = attributes(constraints.text(row, 2));
        if (constraints.text(row, 1) == u"u"_s) {
            // A key column that is not among the columns kept, such as the row id, is marked -1.
            for (int attribute : key) info.primaryKey.append(positions.value(attribute, -1));
        } else if (key.size() == 1 && positions.contains(key.first())) {
            ColumnInfo& column = info.columns[positions[key.first()]];
            const int size = sizeOfCheck(constraints.text(row, 3));
            if (column.type == FieldType::String && size > 0) column.size = size;
            if (origins) (*origins)[{oidOf.value(constraints.text(row, 0)), key.first()}].size = size;
        }
    }
    const Result& indexes = r[2];
    for (int row = 0; row < indexes.rows(); ++row) {
        TableInfo& info = infos[indexes.text(row, 0)];
        const QHash<int, int>& positions = positionOf[indexes.text(row, 0)];
        IndexInfo index{indexes.text(row, 1), {}};
        // The row id and an indexed expression, which indkey gives as 0, have no position and are
        // left out; an index with nothing left is not listed.
        for (int attribute : attributes(indexes.text(row, 2)))
            if (positions.contains(attribute)) index.columns.append(positions[attribute]);
        if (!index.columns.isEmpty()) info.indexes.append(index);
    }
    return infos;
}

std::optional<TableInfo> readTableInfo(Session& session, const QString& table) {
    const QHash<QString, TableInfo> infos = takeTableInfos(session, queueTableInfos(session, {table}));
    // The map is keyed by the server's name, not by the store's spelling in info.name.
    if (const auto it = infos.constFind(table.toLower()); it != infos.constEnd()) return *it;
    return std::nullopt;
}

}  // namespace kit::postgres
