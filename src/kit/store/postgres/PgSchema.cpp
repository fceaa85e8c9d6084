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

// A check named after its table, column and kind, so that a refusal tells which field it was.
QString check(const Table& t, const Column& c, const QString& kind, const QString& condition) {
    return u"CONSTRAINT %1 CHECK (%2)"_s.arg(name(t.name + u'_' + c.name + u'_' + kind), condition);
}

QString columnOf(const Table& t, const Column& c) {
    const QString col = name(c.name);
    switch (c.type) {
        case FieldType::Float:
        case FieldType::Currency:
            return u"%1 %2 %3"_s.arg(col, c.type == FieldType::Currency ? u"currency"_s : u"double precision"_s,
                                     check(t, c, u"num"_s, u"%1 NOT IN ('NaN', 'Infinity', '-Infinity')"_s.arg(col)));
        case FieldType::Date:
            return u"%1 date %2"_s.arg(col,
                                       check(t, c, u"date"_s, u"%1 BETWEEN '0001-01-01' AND '9999-12-31'"_s.arg(col)));
        case FieldType::String:
            return u"%1 text COLLATE \"C\" %2"_s.arg(
                col, check(t, c, u"len"_s, u"char_length(%1) <= %2"_s.arg(col).arg(c.size)));
    }
    return {};
}

// A row is found by its row id without reading the table, as the data file's b-tree finds it.
QString rowidIndex(const Table& t) {
    return u"CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)"_s.arg(name(t.name + u"_rowid"_s), name(t.name), kRowid);
}

QStringList createTable(const Table& t) {
    QStringList parts{u"%1 bigint GENERATED ALWAYS AS IDENTITY"_s.arg(kRowid)};
    for (const Column& c : t.columns) parts.append(columnOf(t, c));
    QStringList key, keyOrder;
    for (const QString& k : t.key) {
        key.append(name(k));
        keyOrder.append(name(k) + u" NULLS FIRST"_s);
    }
    parts.append(u"CONSTRAINT %1 UNIQUE NULLS NOT DISTINCT (%2)"_s.arg(name(t.name + u"_key"_s), key.join(u", "_s)));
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

// A function of the store's own runs with its owner's rights, so that a clerk needs none on the
// ledger or to lock a parent, and it reads only the store's schema; it runs only as a trigger.
QStringList function(const QString& fn, const QString& body, const QString& declarations = {}) {
    return {u"CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
            u"SET search_path FROM CURRENT AS $kit$\n%2BEGIN\n%3\nEND\n$kit$"_s.arg(
                fn, declarations.isEmpty() ? QString() : u"DECLARE\n"_s + declarations + u'\n', body),
            u"REVOKE ALL ON FUNCTION %1() FROM PUBLIC"_s.arg(fn)};
}

// The ledger is a record of commits: each write transaction adds its own row per table it changed,
// with the changes its statements made and the rows they added or took, so that clerks writing one
// table never wait for each other's ledger. The row carries the transaction's identifier and its
// session's, by which a clerk whose commit's answer was lost finds out whether it was written.
// What the record holds beyond each session's last commit of the last day is folded, now and then,
// into the folded counts, so that it stays small; the ledger as read is their sum.
QString commitsTable() {
    return u"CREATE TABLE IF NOT EXISTS %1 (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, xact xid8 NOT NULL, "
           u"backend integer NOT NULL, started timestamptz NOT NULL, at timestamptz NOT NULL DEFAULT now(), "
           u"name text COLLATE \"C\" NOT NULL, changes bigint NOT NULL, rows bigint NOT NULL, UNIQUE (xact, name))"_s.arg(
               sql::quoted(kCommits));
}
QString commitsBySession() {
    return u"CREATE INDEX IF NOT EXISTS kit_commits_session ON %1 (backend, started, id)"_s.arg(sql::quoted(kCommits));
}
QString ledgerView() {
    return u"CREATE OR REPLACE VIEW %1 AS SELECT f.name, (f.changes + coalesce(c.changes, 0))::bigint AS changes, "
           u"(f.rows + coalesce(c.rows, 0))::bigint AS rows FROM %2 f LEFT JOIN (SELECT name, sum(changes) AS changes, "
           u"sum(rows) AS rows FROM %3 GROUP BY name) c ON c.name = lower(f.name)"_s.arg(
               sql::quoted(schema::kLedger), sql::quoted(kFolded), sql::quoted(kCommits));
}

// A statement that changed rows adds to its transaction's row of its table, which no other
// transaction sees until it commits, and announces the change to listening clerks once it does.
// Every 128th row begins a fold, by whichever writer takes the fold's lock without waiting.
QStringList ledgerFunctions() {
    const QString fold =
        u"      WITH folded AS (DELETE FROM %1 c WHERE c.at < now() - interval '1 day' OR EXISTS (SELECT 1 FROM %1 n "
        u"WHERE n.backend = c.backend AND n.started = c.started AND n.id > c.id) RETURNING c.name, c.changes, c.rows)\n"
        u"      UPDATE %2 f SET changes = f.changes + s.changes, rows = f.rows + s.rows FROM (SELECT name, "
        u"sum(changes) AS changes, sum(rows) AS rows FROM folded GROUP BY name) s WHERE lower(f.name) = s.name;"_s.arg(
            sql::quoted(kCommits), sql::quoted(kFolded));
    const auto counted = [&](const QString& event, const QString& rows, const QString& table) {
        return function(
            u"kit_changes_"_s + event,
            u"  IF EXISTS (SELECT 1 FROM %1) THEN\n"
            u"    INSERT INTO %2 AS c (xact, backend, started, name, changes, rows) VALUES (pg_current_xact_id(), "
            u"pg_backend_pid(), (SELECT backend_start FROM pg_stat_get_activity(pg_backend_pid())), TG_TABLE_NAME, 1, "
            u"%3) ON CONFLICT (xact, name) DO UPDATE SET changes = c.changes + 1, rows = c.rows + EXCLUDED.rows "
            u"RETURNING id INTO added;\n"
            u"    IF added % 128 = 0 AND pg_try_advisory_xact_lock(hashtext(TG_TABLE_SCHEMA || '.' || %4)) THEN\n"
            u"%5\n"
            u"    END IF;\n"
            u"    PERFORM pg_notify('kit_changes', TG_TABLE_NAME);\n"
            u"  END IF;\n"
            u"  RETURN NULL;"_s.arg(table, sql::quoted(kCommits), rows, sql::literal(kCommits), fold),
            u"  added bigint;"_s);
    };
    return counted(u"insert"_s, u"(SELECT count(*) FROM kit_new)"_s, u"kit_new"_s) +
           counted(u"update"_s, u"0"_s, u"kit_new"_s) +
           counted(u"delete"_s, u"-(SELECT count(*) FROM kit_old)"_s, u"kit_old"_s);
}

QStringList ledgerTriggers(const Table& t) {
    QStringList statements;
    for (const auto& [event, transition] :
         {std::pair{u"insert"_s, u"NEW TABLE AS kit_new"_s}, std::pair{u"update"_s, u"NEW TABLE AS kit_new"_s},
          std::pair{u"delete"_s, u"OLD TABLE AS kit_old"_s}})
        statements.append(
            u"CREATE OR REPLACE TRIGGER %1 AFTER %2 ON %3 REFERENCING %4 FOR EACH STATEMENT "
            u"EXECUTE FUNCTION kit_changes_%5()"_s.arg(name(t.name + u"_changes_"_s + event), event.toUpper(),
                                                       name(t.name), transition, event));
    return statements;
}

// A parent is not deleted, nor its key changed, while children name it. The server locks the row
// before such a trigger runs, so a child another clerk has not yet committed (it holds the row's
// key, see below) is waited for, and then seen.
QStringList linkRules(const Link& l) {
    const QString fn = name(u"kit_"_s + l.parent + u'_' + l.child + u'_' + l.childField);
    const QString parentField = name(l.parentField);
    const QString deleted =
        u"Таблица %1: запись нельзя удалить, пока на неё ссылаются записи таблицы %2 (поле %3)"_s.arg(l.parent, l.child,
                                                                                                      l.childField);
    const QString rekeyed =
        u"Таблица %1: номер %2 нельзя изменить, пока на запись ссылаются записи таблицы %3 (поле %4)"_s.arg(
            l.parent, l.parentField, l.child, l.childField);
    const QString holder = name(u"kit_"_s + l.child + u'_' + l.childField + u"_holds"_s);
    return function(fn,
                    u"  IF TG_OP = 'UPDATE' AND NEW.%1 IS NOT DISTINCT FROM OLD.%1 THEN RETURN NEW; END IF;\n"
                    u"  IF EXISTS (SELECT 1 FROM %2 WHERE %3 = OLD.%1) THEN\n"
                    u"    RAISE EXCEPTION USING ERRCODE = '%4', MESSAGE = CASE TG_OP WHEN 'DELETE' THEN %5 ELSE %6 END;\n"
                    u"  END IF;\n"
                    u"  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\n"
                    u"  RETURN NEW;"_s.arg(parentField, name(l.child), name(l.childField), QLatin1String(kRuleRefusal),
                                           sql::literal(deleted), sql::literal(rekeyed))) +
           QStringList{u"CREATE OR REPLACE TRIGGER %1 BEFORE DELETE OR UPDATE OF %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %4()"_s.arg(
               name(l.parent + u'_' + l.child + u'_' + l.childField), parentField, name(l.parent), fn)} +
           // A child's insert or link change holds its parent's key until it commits.
           function(holder,
                    u"  IF NEW.%1 IS NOT NULL THEN\n"
                    u"    PERFORM 1 FROM %2 WHERE %3 = NEW.%1 FOR KEY SHARE;\n"
                    u"  END IF;\n"
                    u"  RETURN NEW;"_s.arg(name(l.childField), name(l.parent), parentField)) +
           QStringList{u"CREATE OR REPLACE TRIGGER %1 BEFORE INSERT OR UPDATE OF %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %4()"_s.arg(
               name(l.child + u'_' + l.childField + u"_holds"_s), name(l.childField), name(l.child), holder)};
}

QStringList rules(const QList<Table>& tables, const QList<Link>& links) {
    QStringList statements = ledgerFunctions();
    for (const Table& t : tables) statements += ledgerTriggers(t);
    for (const Link& l : links) statements += linkRules(l);
    return statements;
}

// Every clerk reads the version and the ledger, whatever rights the owner gave on the five tables.
QString readableByEveryClerk() {
    return u"GRANT SELECT ON %1, %2, %3 TO PUBLIC"_s.arg(sql::quoted(kSchemaTable), sql::quoted(schema::kLedger),
                                                        sql::quoted(kCommits));
}

QString foldedTable() {
    return u"CREATE TABLE %1 (name text COLLATE \"C\" PRIMARY KEY, changes bigint NOT NULL, rows bigint NOT NULL)"_s.arg(
        sql::quoted(kFolded));
}

}  // namespace

QStringList createStatements(const QList<Table>& tables, const QList<Link>& links) {
    QStringList statements{u"CREATE DOMAIN currency AS double precision"_s,
                           u"CREATE TABLE %1 (version integer NOT NULL)"_s.arg(sql::quoted(kSchemaTable)),
                           u"INSERT INTO %1 (version) VALUES (%2)"_s.arg(sql::quoted(kSchemaTable)).arg(kSchemaVersion),
                           foldedTable(),
                           commitsTable(),
                           commitsBySession(),
                           ledgerView(),
                           readableByEveryClerk()};
    for (const Table& t : tables) {
        statements += createTable(t);
        statements.append(u"INSERT INTO %1 (name, changes, rows) VALUES (%2, 0, 0)"_s.arg(sql::quoted(kFolded),
                                                                                          sql::literal(t.name)));
    }
    return statements + rules(tables, links);
}

QStringList upgradeStatements(const QList<Table>& tables, const QList<Link>& links) {
    // The ledger of the first version was one row per table, which every writer of it locked: its
    // counts become the folded ones, and the record of commits goes beside them.
    QStringList statements{
        u"DO $kit$ BEGIN IF EXISTS (SELECT 1 FROM pg_class WHERE relname = %1 AND relkind = 'r' AND "
        u"relnamespace = current_schema()::regnamespace) THEN ALTER TABLE %2 RENAME TO %3; END IF; END $kit$"_s.arg(
            sql::literal(schema::kLedger), sql::quoted(schema::kLedger), sql::quoted(kFolded)),
        commitsTable(), commitsBySession(), ledgerView()};
    for (const Table& t : tables) statements.append(rowidIndex(t));
    return statements + rules(tables, links) +
           QStringList{readableByEveryClerk(),
                       u"UPDATE %1 SET version = %2"_s.arg(sql::quoted(kSchemaTable)).arg(kSchemaVersion)};
}

}  // namespace kit::postgres
