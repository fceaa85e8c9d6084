#include "kit/store/sqlite/SqliteSchema.h"

#include "kit/store/SqlText.h"
#include "kit/store/sqlite/SqliteCatalog.h"

using namespace Qt::StringLiterals;

namespace kit::sqlite {

namespace {

using schema::Column;
using schema::Index;
using schema::kLedger;
using schema::Link;
using schema::Table;

// The engine's date() hands a day that does not exist (30 February) back unchanged; shifting by
// no days makes it roll over, so only a real day equals its own shift.
QString noRealDay(const QString& value) { return u"%1 IS NOT NULL AND %1 IS NOT date(%1, '+0 days')"_s.arg(value); }

// A column's check, which every row's value meets: its condition and the message it refuses with.
// A day's is looser than the rule on days, which refuses first.
struct Check {
    QString condition;
    QString message;
};

Check checkOf(const Column& c) {
    const QString col = sql::quoted(c.name);
    switch (c.type) {
        case FieldType::Float:
        case FieldType::Currency:
            return {u"typeof(%1) IN ('integer', 'real', 'null')"_s.arg(col), valueRuleOf(c).message};
        case FieldType::Date:
            return {u"%1 IS NULL OR %1 IS date(%1)"_s.arg(col), u"поле %1 должно быть датой"_s.arg(c.name)};
        case FieldType::String:
            return {u"length(%1) <= %2"_s.arg(col).arg(c.size), valueRuleOf(c).message};
    }
    return {};
}

QString createTable(const Table& t) {
    QStringList parts;
    for (const Column& c : t.columns) {
        const Check check = checkOf(c);
        parts.append(u"%1 %2 CONSTRAINT %3 CHECK (%4)"_s.arg(sql::quoted(c.name), declarationOf(c.type, c.size),
                                                             sql::quoted(check.message), check.condition));
    }
    QStringList key;
    for (const QString& k : t.key) key.append(sql::quoted(k));
    parts.append(u"PRIMARY KEY (%1)"_s.arg(key.join(u", "_s)));
    return u"CREATE TABLE %1 (\n  %2\n)"_s.arg(sql::quoted(t.name), parts.join(u",\n  "_s));
}

QString createIndex(const Table& t, const Index& index) {
    QStringList columns;
    for (const QString& c : index.columns) columns.append(sql::quoted(c));
    for (const QString& k : t.key)
        if (!index.columns.contains(k, Qt::CaseInsensitive)) columns.append(sql::quoted(k));
    return u"CREATE INDEX %1 ON %2 (%3)"_s.arg(sql::quoted(index.name), sql::quoted(t.name), columns.join(u", "_s));
}

// A trigger of the store's, made afresh in place of one of its name; the schema keeps the statement's
// text as it is written.
Rule trigger(const QString& name, const QString& definition, const QStringList& then = {}) {
    const QString statement = u"CREATE TRIGGER %1 %2"_s.arg(sql::quoted(name), definition);
    return {name, statement, QStringList{u"DROP TRIGGER IF EXISTS %1"_s.arg(sql::quoted(name)), statement} + then};
}

// A rule the store enforces for every writer: a trigger that refuses the change with its message.
Rule refusal(const QString& name, const QString& when, const QString& message) {
    return trigger(name, u"%1 BEGIN SELECT RAISE(ABORT, %2); END"_s.arg(when, sql::literal(message)));
}

// The ledger's row of a table starts from the table's rows as they are; its triggers keep it. A
// trigger made again counts the rows afresh, as a writer may have changed them meanwhile, and moves
// the changes on, so that every cursor over the table reads it again.
QList<Rule> ledgerOf(const Table& t) {
    const QString table = sql::quoted(t.name), name = sql::literal(t.name);
    const QString recount =
        u"INSERT INTO %1 (name, changes, rows) SELECT %2, 0, count(*) FROM %3 WHERE true ON CONFLICT (name) DO "
        u"UPDATE SET changes = changes + 1, rows = excluded.rows"_s.arg(sql::quoted(kLedger), name, table);
    const auto counted = [&](const QString& event, const QString& rows) {
        return trigger(t.name + u"_changes_"_s + event.toLower(),
                       u"AFTER %1 ON %2 BEGIN UPDATE %3 SET changes = changes + 1%4 WHERE name = %5; END"_s.arg(
                           event, table, sql::quoted(kLedger), rows, name),
                       {recount});
    };
    return {counted(u"INSERT"_s, u", rows = rows + 1"_s), counted(u"UPDATE"_s, {}),
            counted(u"DELETE"_s, u", rows = rows - 1"_s)};
}

// The ledger itself; made afresh, it counts every table's rows.
Rule ledgerTable(const QList<Table>& tables) {
    QStringList statements{
        u"CREATE TABLE IF NOT EXISTS %1 (name TEXT PRIMARY KEY, changes INTEGER NOT NULL, "
        u"rows INTEGER NOT NULL) WITHOUT ROWID"_s.arg(sql::quoted(kLedger))};
    for (const Table& t : tables)
        statements.append(u"INSERT OR IGNORE INTO %1 (name, changes, rows) SELECT %2, 0, count(*) FROM %3"_s.arg(
            sql::quoted(kLedger), sql::literal(t.name), sql::quoted(t.name)));
    return {kLedger, {}, statements};
}

QString keyTakenMessage(const Table& t) {
    return u"Таблица %1: запись с таким ключом (%2) уже есть"_s.arg(t.name, t.key.join(u", "_s));
}

// A blank key counts as one value, so the comparison is IS, not =.
QList<Rule> uniqueKey(const Table& t) {
    QStringList same, changed, keyColumns;
    for (const QString& k : t.key) {
        same.append(u"%1 IS NEW.%1"_s.arg(sql::quoted(k)));
        changed.append(u"NEW.%1 IS NOT OLD.%1"_s.arg(sql::quoted(k)));
        keyColumns.append(sql::quoted(k));
    }
    const QString message = keyTakenMessage(t);
    const QString table = sql::quoted(t.name);
    return {
        refusal(t.name + u"_key_insert"_s,
                u"BEFORE INSERT ON %1 WHEN EXISTS (SELECT 1 FROM %1 WHERE %2)"_s.arg(table, same.join(u" AND "_s)),
                message),
        refusal(
            t.name + u"_key_update"_s,
            u"BEFORE UPDATE OF %1 ON %2 WHEN (%3) AND EXISTS (SELECT 1 FROM %2 WHERE %4 AND rowid <> NEW.rowid)"_s.arg(
                keyColumns.join(u", "_s), table, changed.join(u" OR "_s), same.join(u" AND "_s)),
            message),
    };
}

// The rule on days speaks for its table, as every trigger's message does.
QString noRealDayMessage(const Table& t, const Column& c) {
    return u"Таблица %1: "_s.arg(t.name) + valueRuleOf(c).message;
}

QList<Rule> realDates(const Table& t) {
    QList<Rule> rules;
    for (const Column& c : t.columns) {
        if (c.type != FieldType::Date) continue;
        const QString col = sql::quoted(c.name);
        const QString wrong = noRealDay(u"NEW."_s + col);
        const QString message = noRealDayMessage(t, c);
        rules.append(refusal(t.name + u'_' + c.name + u"_date_insert"_s,
                             u"BEFORE INSERT ON %1 WHEN %2"_s.arg(sql::quoted(t.name), wrong), message));
        rules.append(refusal(t.name + u'_' + c.name + u"_date_update"_s,
                             u"BEFORE UPDATE OF %1 ON %2 WHEN %3"_s.arg(col, sql::quoted(t.name), wrong), message));
    }
    return rules;
}

// The rows of a table whose own values break a column's check or the rule on its days: for
// each rule, whether the row breaks it and the value.
Breaches valueBreaches(const Table& t) {
    Breaches b{t.name, {}, {}};
    QStringList columns{u"NEW.rowid"_s}, broken;
    // A day's column is checked by the rule on its days alone: what its check refuses, that rule
    // refuses too, and first, since a trigger runs before the checks.
    for (const Column& c : t.columns) {
        const ValueRule rule = valueRuleOf(c);
        b.rules.append({{c.name}, c.type == FieldType::Date ? noRealDayMessage(t, c) : rule.message});
        columns.append(u"(%1) IS 1, NEW.%2"_s.arg(rule.broken, sql::quoted(c.name)));
        broken.append(u"(%1)"_s.arg(rule.broken));
    }
    b.select = u"SELECT %1 FROM %2 AS NEW WHERE %3 ORDER BY NEW.rowid"_s.arg(columns.join(u", "_s), sql::quoted(t.name),
                                                                             broken.join(u" OR "_s));
    return b;
}

// The rows of a table whose key an earlier row has: the first row of a key stands, as it would
// have had the rows come in one by one. The table's primary key refuses a key without blanks that
// another row has as each row comes in, so only a key with a blank can repeat; grouping puts
// blanks together, as the rule has it.
Breaches keyBreaches(const Table& t) {
    QStringList key, keyOfNew, same, blank;
    for (const QString& k : t.key) {
        key.append(sql::quoted(k));
        keyOfNew.append(u"NEW."_s + sql::quoted(k));
        same.append(u"NEW.%1 IS taken.%1"_s.arg(sql::quoted(k)));
        blank.append(u"%1 IS NULL"_s.arg(sql::quoted(k)));
    }
    const QString table = sql::quoted(t.name);
    return {t.name,
            {{t.key, keyTakenMessage(t)}},
            u"SELECT NEW.rowid, 1, %1 FROM %2 AS NEW JOIN (SELECT %3, min(rowid) AS first FROM %2 WHERE %4 GROUP BY %3 "
            u"HAVING count(*) > 1) AS taken ON %5 AND NEW.rowid > taken.first ORDER BY NEW.rowid"_s.arg(
                keyOfNew.join(u", "_s), table, key.join(u", "_s), blank.join(u" OR "_s), same.join(u" AND "_s))};
}

QList<Rule> linkRules(const Link& l) {
    const QString children = u"EXISTS (SELECT 1 FROM %1 WHERE %2 = OLD.%3)"_s.arg(
        sql::quoted(l.child), sql::quoted(l.childField), sql::quoted(l.parentField));
    const QString name = l.parent + u'_' + l.child + u'_' + l.childField;
    return {
        refusal(name + u"_delete"_s, u"BEFORE DELETE ON %1 WHEN %2"_s.arg(sql::quoted(l.parent), children),
                u"Таблица %1: запись нельзя удалить, пока на неё ссылаются записи таблицы %2 (поле %3)"_s.arg(
                    l.parent, l.child, l.childField)),
        refusal(name + u"_key"_s,
                u"BEFORE UPDATE OF %1 ON %2 WHEN NEW.%1 IS NOT OLD.%1 AND %3"_s.arg(sql::quoted(l.parentField),
                                                                                    sql::quoted(l.parent), children),
                u"Таблица %1: номер %2 нельзя изменить, пока на запись ссылаются записи таблицы %3 (поле %4)"_s.arg(
                    l.parent, l.parentField, l.child, l.childField)),
    };
}

}  // namespace

ValueRule valueRuleOf(const Column& c) {
    const QString col = sql::quoted(c.name);
    switch (c.type) {
        case FieldType::Float:
        case FieldType::Currency:
            // Texts and blobs, and they alone, sort after every number: one comparison finds them.
            return {u"%1 >= ''"_s.arg(col), u"поле %1 должно быть числом"_s.arg(c.name)};
        case FieldType::Date:
            return {noRealDay(col), u"в поле %1 не дата или такого дня нет"_s.arg(c.name)};
        case FieldType::String:
            return {u"length(%1) > %2"_s.arg(col).arg(c.size),
                    u"значение поля %1 длиннее %2 символов"_s.arg(c.name).arg(c.size)};
    }
    return {};
}

QList<Rule> rules(const QList<Table>& tables, const QList<Link>& links) {
    QList<Rule> all{ledgerTable(tables)};
    for (const Table& t : tables) all += uniqueKey(t) + realDates(t) + ledgerOf(t);
    for (const Link& l : links) all += linkRules(l);
    return all;
}

QList<Rule> rulesNotInPlace(const QList<Rule>& rules, const QHash<QString, QString>& objects) {
    QList<Rule> missing;
    for (const Rule& r : rules) {
        const auto it = objects.constFind(r.name.toLower());
        if (it == objects.constEnd() || (!r.definition.isEmpty() && *it != r.definition)) missing.append(r);
    }
    return missing;
}

QList<Breaches> breaches(const QList<Table>& tables) {
    QList<Breaches> all;
    for (const Table& t : tables) all += {valueBreaches(t), keyBreaches(t)};
    return all;
}

QStringList tableStatements(const QList<Table>& tables) {
    QStringList statements;
    for (const Table& t : tables) statements.append(createTable(t));
    return statements;
}

QStringList indexStatements(const QList<Table>& tables) {
    QStringList statements;
    for (const Table& t : tables)
        for (const Index& index : t.indexes) statements.append(createIndex(t, index));
    return statements;
}

QStringList createStatements(const QList<Table>& tables, const QList<Link>& links) {
    QStringList statements;
    for (const Table& t : tables) statements += QStringList{createTable(t)} + indexStatements({t});
    for (const Rule& r : rules(tables, links)) statements.append(r.statements);
    return statements;
}

}  // namespace kit::sqlite
