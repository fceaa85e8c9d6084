/*
 * Turns descriptions of tables and links into the SQL text that creates them, and runs none of it.
 * createStatements() drives the helpers: each table gives its CREATE TABLE, its indexes and two
 * key triggers, and the link triggers follow once all the tables are listed. Checks and triggers
 * carry their message in the schema itself, so a writer that bypasses this program meets the same
 * refusals.
 */
#include "kit/store/SchemaBuilder.h"

#include "kit/store/Catalog.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace kit::schema {

namespace {

// The constraint's name is the message itself, because SQLite reports a failed CHECK by its name.
// Types without a case give an empty text, and the column then has no check.
QString checkOf(const Column& c) {
    const QString col = sql::quoted(c.name);
    switch (c.type) {
        case FieldType::Float:
        case FieldType::Currency:
            return u"CONSTRAINT %1 CHECK (typeof(%2) IN ('integer', 'real', 'null'))"_s.arg(
                sql::quoted(u"поле %1 должно быть числом"_s.arg(c.name)), col);
        // date() rolls an impossible day over and gives NULL for what it cannot read, so
        // '2024-02-30' becomes '2024-03-01', differs from itself and is refused.
        case FieldType::Date:
            return u"CONSTRAINT %1 CHECK (%2 IS NULL OR %2 IS date(%2))"_s.arg(
                sql::quoted(u"поле %1 должно быть датой"_s.arg(c.name)), col);
        case FieldType::String:
            return u"CONSTRAINT %1 CHECK (length(%2) <= %3)"_s
                .arg(sql::quoted(u"значение поля %1 длиннее %2 символов"_s.arg(c.name).arg(c.size)), col)
                .arg(c.size);
    }
    return {};
}

QString createTable(const Table& t) {
    QStringList parts;
    for (const Column& c : t.columns)
        parts.append(u"%1 %2 %3"_s.arg(sql::quoted(c.name), declarationOf(c.type, c.size), checkOf(c)));
    QStringList key;
    for (const QString& k : t.key) key.append(sql::quoted(k));
    parts.append(u"PRIMARY KEY (%1)"_s.arg(key.join(u", "_s)));
    return u"CREATE TABLE %1 (\n  %2\n)"_s.arg(sql::quoted(t.name), parts.join(u",\n  "_s));
}

// Key columns the index already names are not added twice, compared without case as SQLite
// compares names: City with key Id gives (City, Id), while id with key Id stays (id).
QString createIndex(const Table& t, const Index& index) {
    QStringList columns;
    for (const QString& c : index.columns) columns.append(sql::quoted(c));
    for (const QString& k : t.key)
        if (!index.columns.contains(k, Qt::CaseInsensitive)) columns.append(sql::quoted(k));
    return u"CREATE INDEX %1 ON %2 (%3)"_s.arg(sql::quoted(index.name), sql::quoted(t.name), columns.join(u", "_s));
}

// A blank key counts as one value, so the comparison is IS, not =.
QStringList uniqueKey(const Table& t) {
    QStringList same, changed, keyColumns;
    for (const QString& k : t.key) {
        same.append(u"%1 IS NEW.%1"_s.arg(sql::quoted(k)));
        changed.append(u"NEW.%1 IS NOT OLD.%1"_s.arg(sql::quoted(k)));
        keyColumns.append(sql::quoted(k));
    }
    const QString message =
        sql::literal(u"Таблица %1: запись с таким ключом (%2) уже есть"_s.arg(t.name, t.key.join(u", "_s)));
    const QString table = sql::quoted(t.name);
    // SQLite's PRIMARY KEY lets several NULL keys stand side by side; these triggers refuse them.
    // UPDATE OF fires when a key column is merely assigned, so the WHEN clause first asks whether
    // a value really changed.
    return {
        u"CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN EXISTS (SELECT 1 FROM %2 WHERE %3) "
        u"BEGIN SELECT RAISE(ABORT, %4); END"_s.arg(sql::quoted(t.name + u"_key_insert"_s), table,
                                                    same.join(u" AND "_s), message),
        u"CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN (%4) AND EXISTS (SELECT 1 FROM %3 WHERE %5 "
        u"AND rowid <> NEW.rowid) BEGIN SELECT RAISE(ABORT, %6); END"_s.arg(
            sql::quoted(t.name + u"_key_update"_s), keyColumns.join(u", "_s), table, changed.join(u" OR "_s),
            same.join(u" AND "_s), message),
    };
}

QStringList linkRules(const Link& l) {
    // A parent whose field is NULL matches no child here, since = with NULL is never true.
    const QString children = u"EXISTS (SELECT 1 FROM %1 WHERE %2 = OLD.%3)"_s.arg(
        sql::quoted(l.child), sql::quoted(l.childField), sql::quoted(l.parentField));
    // The child's field is part of the name, so two links between the same two tables get separate
    // triggers.
    const QString name = l.parent + u'_' + l.child + u'_' + l.childField;
    return {
        u"CREATE TRIGGER %1 BEFORE DELETE ON %2 WHEN %3 BEGIN SELECT RAISE(ABORT, %4); END"_s.arg(
            sql::quoted(name + u"_delete"_s), sql::quoted(l.parent), children,
            sql::literal(u"Таблица %1: запись нельзя удалить, пока на неё ссылаются записи таблицы %2 (поле %3)"_s.arg(
                l.parent, l.child, l.childField))),
        u"CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN NEW.%2 IS NOT OLD.%2 AND %4 "
        u"BEGIN SELECT RAISE(ABORT, %5); END"_s.arg(
            sql::quoted(name + u"_key"_s), sql::quoted(l.parentField), sql::quoted(l.parent), children,
            sql::literal(
                u"Таблица %1: номер %2 нельзя изменить, пока на запись ссылаются записи таблицы %3 (поле %4)"_s.arg(
                    l.parent, l.parentField, l.child, l.childField))),
    };
}

}  // namespace

// The order matters: SQLite refuses an index or trigger on a table that does not exist yet.
QStringList createStatements(const QList<Table>& tables, const QList<Link>& links) {
    QStringList statements;
    for (const Table& t : tables) {
        statements.append(createTable(t));
        for (const Index& index : t.indexes) statements.append(createIndex(t, index));
        statements.append(uniqueKey(t));
    }
    for (const Link& l : links) statements.append(linkRules(l));
    return statements;
}

}  // namespace kit::schema
