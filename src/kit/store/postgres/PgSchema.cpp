#include "kit/store/postgres/PgSchema.h"

#include "kit/store/SqlText.h"
#include "kit/store/postgres/PgCatalog.h"
#include "kit/store/postgres/PgErrors.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

using schema::Column;
using schema::Link;
using schema::Table;

QString name(const QString& n) { return sql::quoted(n.toLower()); }

// A table or function named with the office's schema, so that nothing a session makes of its own (a
// temporary table or view under the same name) can stand in its place.
QString inSchema(const QString& schema, const QString& n) { return sql::quoted(schema) + u'.' + name(n); }

// A trigger's or a check's text as compared with the catalog's: names without quotes and without
// the office's schema, which the catalog writes or leaves out as the reader's search path has it.
QString comparable(QString text, const QString& schema) {
    text.remove(u'"');
    return text.replace(schema + u'.', QString());
}
// The same, done by the server to what its catalog shows.
QString comparableInCatalog(const QString& text) {
    return u"replace(replace(%1, '\"', ''), current_schema() || '.', '')"_s.arg(text);
}

// A check named after its table, column and kind, so that a refusal tells which field it was. Its
// condition is written as the catalog shows it, so that the two can be compared as they stand.
struct ColumnCheck {
    QString name;
    QString condition;
};

ColumnCheck checkOf(const Table& t, const Column& c) {
    const QString col = name(c.name);
    const auto named = [&](const QString& kind) { return (t.name + u'_' + c.name + u'_' + kind).toLower(); };
    const QString notFinite =
        u"<> ALL (ARRAY['NaN'::double precision, 'Infinity'::double precision, '-Infinity'::double precision])"_s;
    switch (c.type) {
        case FieldType::Float:
            return {named(u"num"_s), u"(%1 %2)"_s.arg(col, notFinite)};
        case FieldType::Currency:
            return {named(u"num"_s), u"((%1)::double precision %2)"_s.arg(col, notFinite)};
        case FieldType::Date:
            return {named(u"date"_s), u"((%1 >= '0001-01-01'::date) AND (%1 <= '9999-12-31'::date))"_s.arg(col)};
        case FieldType::String:
            return {named(u"len"_s), u"(char_length(%1) <= %2)"_s.arg(col).arg(c.size)};
    }
    return {};
}

// One blank key counts as one value.
QString keyOf(const Table& t) {
    QStringList key;
    for (const QString& k : t.key) key.append(name(k));
    return u"UNIQUE NULLS NOT DISTINCT (%1)"_s.arg(key.join(u", "_s));
}

// A row is found by its row id without reading the table, as the data file's b-tree finds it.
QString rowidIndex(const Table& t) {
    return u"CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)"_s.arg(name(t.name + u"_rowid"_s), name(t.name), kRowid);
}

QStringList createTable(const Table& t) {
    QStringList parts{u"%1 bigint GENERATED ALWAYS AS IDENTITY"_s.arg(kRowid)};
    for (const Column& c : t.columns) {
        const ColumnCheck check = checkOf(t, c);
        parts.append(u"%1 %2 CONSTRAINT %3 CHECK (%4)"_s.arg(name(c.name), declarationOf(c), sql::quoted(check.name),
                                                             check.condition));
    }
    QStringList keyOrder;
    for (const QString& k : t.key) keyOrder.append(name(k) + u" NULLS FIRST"_s);
    parts.append(u"CONSTRAINT %1 %2"_s.arg(name(t.name + u"_key"_s), keyOf(t)));
    QStringList statements{u"CREATE TABLE %1 (\n  %2\n)"_s.arg(name(t.name), parts.join(u",\n  "_s)), rowidIndex(t),
                           u"CREATE INDEX %1 ON %2 (%3, %4)"_s.arg(name(t.name + u"_order"_s), name(t.name),
                                                                   keyOrder.join(u", "_s), kRowid)};
    for (const schema::Index& index : t.indexes) {
        QStringList columns;
        for (const QString& c : index.columns) columns.append(name(c) + u" NULLS FIRST"_s);
        for (const QString& k : t.key)
            if (!index.columns.contains(k, Qt::CaseInsensitive)) columns.append(name(k) + u" NULLS FIRST"_s);
        statements.append(
            u"CREATE INDEX %1 ON %2 (%3, %4)"_s.arg(name(index.name), name(t.name), columns.join(u", "_s), kRowid));
    }
    return statements;
}

// A table's checks and key, made again where one went or was changed.
QList<Rule> tableRules(const QString& schema, const Table& t) {
    const auto alter = [&](const QString& constraint, const QString& definition) {
        return u"ALTER TABLE %1 DROP CONSTRAINT IF EXISTS %2, ADD CONSTRAINT %2 %3"_s.arg(
            inSchema(schema, t.name), sql::quoted(constraint), definition);
    };
    QList<Rule> all;
    for (const Column& c : t.columns) {
        const ColumnCheck check = checkOf(t, c);
        const QString definition = u"CHECK (%1)"_s.arg(check.condition);
        all.append({u"check"_s, check.name, comparable(definition, schema), {alter(check.name, definition)}});
    }
    const QString key = (t.name + u"_key"_s).toLower();
    all.append({u"key"_s, key, comparable(keyOf(t), schema), {alter(key, keyOf(t))}});
    return all;
}

// Every function the store makes is written here, so that none lacks what makes it safe to run
// with its owner's rights (so that a clerk needs none on the ledger or to lock a parent): only the
// catalog and the office's schema on its search path, the session's temporary schema last, where
// nothing it names is looked up; and no role but its owner may call it or attach it to a table.
Rule function(const QString& schema, const QString& fn, const QString& body) {
    const QString source = u"\nBEGIN\n%1\nEND\n"_s.arg(body);
    const QString qualified = inSchema(schema, fn);
    return {u"function"_s,
            fn.toLower(),
            u"plpgsql trigger definer path"_s + source,
            {u"CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
             u"SET search_path = pg_catalog, %2, pg_temp AS $kit$%3$kit$"_s.arg(qualified, sql::quoted(schema), source),
             u"REVOKE ALL ON FUNCTION %1() FROM PUBLIC"_s.arg(qualified)}};
}
// What the catalog holds of a function, as `function` defines it.
const QString kFunctionInCatalog =
    u"l.lanname || ' ' || p.prorettype::regtype::text || CASE WHEN p.prosecdef THEN ' definer' ELSE '' END || "
    u"CASE WHEN p.proconfig = ARRAY['search_path=pg_catalog, ' || quote_ident(current_schema()) || ', pg_temp'] "
    u"THEN ' path' ELSE '' END || CASE WHEN has_function_privilege('public', p.oid, 'EXECUTE') THEN ' public' "
    u"ELSE '' END || p.prosrc"_s;

// A trigger of a table of the office's; made afresh, it fires again if it had been disabled.
Rule trigger(const QString& schema, const QString& trigger, const QString& table, const QString& definition) {
    const QString statement = u"CREATE OR REPLACE TRIGGER %1 %2"_s.arg(name(trigger), definition);
    return {u"trigger"_s,
            trigger.toLower(),
            comparable(u"CREATE TRIGGER %1 %2"_s.arg(name(trigger), definition), schema),
            {statement, u"ALTER TABLE %1 ENABLE TRIGGER %2"_s.arg(inSchema(schema, table), name(trigger))}};
}
// A trigger the catalog holds, as `trigger` defines it: disabled, it is another.
const QString kTriggerInCatalog = comparableInCatalog(u"pg_get_triggerdef(t.oid)"_s) +
                                  u" || CASE t.tgenabled WHEN 'O' THEN '' ELSE ' (' || t.tgenabled::text || ')' END"_s;

// The ledger's row of a table moves with each statement that changed rows of it, and the change is
// announced to listening clerks once the transaction commits. The table is the trigger's own.
QList<Rule> ledgerFunctions(const QString& schema) {
    const auto counted = [&](const QString& event, const QString& rows, const QString& transition) {
        return function(
            schema, u"kit_changes_"_s + event,
            u"  IF TG_TABLE_SCHEMA = %1 AND EXISTS (SELECT 1 FROM %2) THEN\n"
            u"    UPDATE %3 SET changes = changes + 1%4 WHERE lower(name) = TG_TABLE_NAME;\n"
            u"    PERFORM pg_notify('kit_changes', TG_TABLE_NAME);\n"
            u"  END IF;\n"
            u"  RETURN NULL;"_s.arg(sql::literal(schema), transition, inSchema(schema, schema::kLedger), rows));
    };
    return {counted(u"insert"_s, u", rows = rows + (SELECT count(*) FROM kit_new)"_s, u"kit_new"_s),
            counted(u"update"_s, {}, u"kit_new"_s),
            counted(u"delete"_s, u", rows = rows - (SELECT count(*) FROM kit_old)"_s, u"kit_old"_s)};
}

QList<Rule> ledgerTriggers(const QString& schema, const Table& t) {
    QList<Rule> all;
    for (const auto& [event, transition] :
         {std::pair{u"insert"_s, u"NEW TABLE AS kit_new"_s}, std::pair{u"update"_s, u"NEW TABLE AS kit_new"_s},
          std::pair{u"delete"_s, u"OLD TABLE AS kit_old"_s}})
        all.append(trigger(
            schema, t.name + u"_changes_"_s + event, t.name,
            u"AFTER %1 ON %2 REFERENCING %3 FOR EACH STATEMENT EXECUTE FUNCTION %4()"_s.arg(
                event.toUpper(), inSchema(schema, t.name), transition, inSchema(schema, u"kit_changes_"_s + event))));
    return all;
}

// A parent is not deleted, nor its key changed, while children name it. The server locks the row
// before such a trigger runs, so a child another clerk has not yet committed (it holds the row's
// key, see below) is waited for, and then seen.
QList<Rule> linkRules(const QString& schema, const Link& l) {
    const QString fn = u"kit_"_s + l.parent + u'_' + l.child + u'_' + l.childField;
    const QString parentField = name(l.parentField);
    const QString deleted =
        u"Таблица %1: запись нельзя удалить, пока на неё ссылаются записи таблицы %2 (поле %3)"_s.arg(l.parent, l.child,
                                                                                                      l.childField);
    const QString rekeyed =
        u"Таблица %1: номер %2 нельзя изменить, пока на запись ссылаются записи таблицы %3 (поле %4)"_s.arg(
            l.parent, l.parentField, l.child, l.childField);
    const QString holder = u"kit_"_s + l.child + u'_' + l.childField + u"_holds"_s;
    return {
        function(schema, fn,
                 u"  IF TG_OP = 'UPDATE' AND NEW.%1 IS NOT DISTINCT FROM OLD.%1 THEN RETURN NEW; END IF;\n"
                 u"  IF EXISTS (SELECT 1 FROM %2 WHERE %3 = OLD.%1) THEN\n"
                 u"    RAISE EXCEPTION USING ERRCODE = '%4', MESSAGE = CASE TG_OP WHEN 'DELETE' THEN %5 ELSE %6 END;\n"
                 u"  END IF;\n"
                 u"  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\n"
                 u"  RETURN NEW;"_s.arg(parentField, inSchema(schema, l.child), name(l.childField),
                                        QLatin1String(kRuleRefusal), sql::literal(deleted), sql::literal(rekeyed))),
        trigger(schema, l.parent + u'_' + l.child + u'_' + l.childField, l.parent,
                u"BEFORE DELETE OR UPDATE OF %1 ON %2 FOR EACH ROW EXECUTE FUNCTION %3()"_s.arg(
                    parentField, inSchema(schema, l.parent), inSchema(schema, fn))),
        // A child's insert or link change holds its parent's key until it commits.
        function(schema, holder,
                 u"  IF NEW.%1 IS NOT NULL THEN\n"
                 u"    PERFORM 1 FROM %2 WHERE %3 = NEW.%1 FOR KEY SHARE;\n"
                 u"  END IF;\n"
                 u"  RETURN NEW;"_s.arg(name(l.childField), inSchema(schema, l.parent), parentField)),
        trigger(schema, l.child + u'_' + l.childField + u"_holds"_s, l.child,
                u"BEFORE INSERT OR UPDATE OF %1 ON %2 FOR EACH ROW EXECUTE FUNCTION %3()"_s.arg(
                    name(l.childField), inSchema(schema, l.child), inSchema(schema, holder))),
    };
}

// Every clerk reads the version and the ledger, whatever rights the owner gave on the five tables;
// nobody but the owner makes anything in the office's schema.
QStringList publicRights(const QString& schema) {
    return {u"GRANT SELECT ON %1, %2 TO PUBLIC"_s.arg(sql::quoted(kSchemaTable), sql::quoted(schema::kLedger)),
            u"REVOKE CREATE ON SCHEMA %1 FROM PUBLIC"_s.arg(sql::quoted(schema))};
}

QString tableList(const QString& schema, const QList<Table>& tables) {
    QStringList names;
    for (const Table& t : tables) names.append(inSchema(schema, t.name));
    return names.join(u", "_s);
}

}  // namespace

QString declarationOf(const Column& column) {
    switch (column.type) {
        case FieldType::Float:
            return u"double precision"_s;
        case FieldType::Currency:
            return u"currency"_s;
        case FieldType::Date:
            return u"date"_s;
        case FieldType::String:
            return u"text COLLATE \"C\""_s;
    }
    return {};
}

QStringList createStatements(const QString& schema, const QList<Table>& tables, const QList<Link>& links) {
    QStringList statements{u"CREATE DOMAIN currency AS double precision"_s,
                           u"CREATE TABLE %1 (version integer NOT NULL)"_s.arg(sql::quoted(kSchemaTable)),
                           u"INSERT INTO %1 (version) VALUES (%2)"_s.arg(sql::quoted(kSchemaTable)).arg(kSchemaVersion),
                           u"CREATE TABLE %1 (name text COLLATE \"C\" PRIMARY KEY, changes bigint NOT NULL, "
                           u"rows bigint NOT NULL)"_s.arg(sql::quoted(schema::kLedger))};
    statements += publicRights(schema);
    for (const Table& t : tables) {
        statements += createTable(t);
        statements.append(u"INSERT INTO %1 (name, changes, rows) VALUES (%2, 0, 0)"_s.arg(sql::quoted(schema::kLedger),
                                                                                          sql::literal(t.name)));
    }
    // The tables hold their checks and keys already.
    for (const Rule& r : rules(schema, tables, links))
        if (r.kind == u"function"_s || r.kind == u"trigger"_s) statements += r.statements;
    return statements;
}

QList<Rule> rules(const QString& schema, const QList<Table>& tables, const QList<Link>& links) {
    QList<Rule> all = ledgerFunctions(schema);
    for (const Table& t : tables) all += tableRules(schema, t) + ledgerTriggers(schema, t);
    for (const Link& l : links) all += linkRules(schema, l);
    return all;
}

QString ruleObjectsStatement(const QList<Rule>& rules, const QList<Table>& tables) {
    QStringList functions, tableNames;
    for (const Rule& r : rules)
        if (r.kind == u"function"_s) functions.append(sql::literal(r.name));
    for (const Table& t : tables) tableNames.append(sql::literal(t.name.toLower()));
    const QString ours =
        u"c.relnamespace = current_schema()::regnamespace AND c.relname IN (%1)"_s.arg(tableNames.join(u", "_s));
    return u"SELECT 'function', p.proname, %1 FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang "
           u"WHERE p.pronamespace = current_schema()::regnamespace AND p.pronargs = 0 AND p.proname IN (%2) "
           u"UNION ALL SELECT 'trigger', t.tgname, %3 FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
           u"WHERE %4 AND NOT t.tgisinternal "
           u"UNION ALL SELECT CASE k.contype WHEN 'u' THEN 'key' ELSE 'check' END, k.conname, %5 || "
           u"CASE WHEN k.convalidated THEN '' ELSE ' NOT VALID' END FROM pg_constraint k "
           u"JOIN pg_class c ON c.oid = k.conrelid WHERE %4 AND k.contype IN ('c', 'u')"_s.arg(
               kFunctionInCatalog, functions.join(u", "_s), kTriggerInCatalog, ours,
               comparableInCatalog(u"pg_get_constraintdef(k.oid)"_s));
}

QString objectKey(const QString& kind, const QString& name) { return kind + u' ' + name; }

QString ruleTitle(const Rule& rule) {
    static const QHash<QString, QString> kinds{{u"function"_s, u"функция"_s},
                                               {u"trigger"_s, u"триггер"_s},
                                               {u"check"_s, u"проверка"_s},
                                               {u"key"_s, u"ключ"_s}};
    return kinds.value(rule.kind) + u' ' + rule.name;
}

QList<Rule> rulesNotInPlace(const QList<Rule>& rules, const QHash<QString, QString>& objects) {
    QList<Rule> missing;
    for (const Rule& r : rules)
        if (objects.value(objectKey(r.kind, r.name)) != r.definition) missing.append(r);
    return missing;
}

QStringList upgradeStatements(const QString& schema, const QList<Table>& tables, const QList<Rule>& rulesToMake) {
    QStringList statements;
    for (const Table& t : tables) statements.append(rowidIndex(t));
    for (const Rule& r : rulesToMake) statements += r.statements;
    return statements + publicRights(schema) +
           QStringList{u"UPDATE %1 SET version = %2"_s.arg(sql::quoted(kSchemaTable)).arg(kSchemaVersion)};
}

QStringList grantStatements(const QString& schema, const QString& database, const QList<Table>& tables,
                            const QString& role, Access access) {
    const QString grantee = sql::quoted(role);
    return revokeStatements(schema, database, tables, role) +
           QStringList{
               u"GRANT CONNECT, TEMPORARY ON DATABASE %1 TO %2"_s.arg(sql::quoted(database), grantee),
               u"GRANT USAGE ON SCHEMA %1 TO %2"_s.arg(sql::quoted(schema), grantee),
               u"GRANT %1 ON %2 TO %3"_s.arg(
                   access == Access::ReadWrite ? u"SELECT, INSERT, UPDATE, DELETE"_s : u"SELECT"_s,
                   tableList(schema, tables), grantee),
               u"GRANT SELECT ON %1, %2 TO %3"_s.arg(inSchema(schema, kSchemaTable), inSchema(schema, schema::kLedger),
                                                     grantee),
           };
}

QStringList revokeStatements(const QString& schema, const QString& database, const QList<Table>& tables,
                             const QString& role) {
    const QString grantee = sql::quoted(role);
    return {u"REVOKE ALL ON %1, %2, %3 FROM %4"_s.arg(tableList(schema, tables), inSchema(schema, kSchemaTable),
                                                      inSchema(schema, schema::kLedger), grantee),
            u"REVOKE ALL ON SCHEMA %1 FROM %2"_s.arg(sql::quoted(schema), grantee),
            u"REVOKE ALL ON DATABASE %1 FROM %2"_s.arg(sql::quoted(database), grantee)};
}

}  // namespace kit::postgres
