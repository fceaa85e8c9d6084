#include "kit/store/postgres/PgConnection.h"

#include <libpq-fe.h>

#include "kit/store/DatabaseError.h"
#include "kit/store/PlanStatement.h"
#include "kit/store/SqlText.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/postgres/PgCatalog.h"
#include "kit/store/postgres/PgDialect.h"
#include "kit/store/postgres/PgErrors.h"
#include "kit/store/postgres/PgMoment.h"
#include "kit/store/postgres/PgSchema.h"
#include "kit/store/postgres/PgSession.h"
#include "kit/store/postgres/PgStatement.h"
#include "kit/store/postgres/Placeholders.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

// The first word of a statement, past blanks, comments and opening brackets.
QString firstWord(const QString& sql) {
    qsizetype i = 0;
    for (;;) {
        while (i < sql.size() && (sql[i].isSpace() || sql[i] == u'(')) ++i;
        if (sql.mid(i, 2) == u"--"_s) {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? sql.size() : end;
        } else if (sql.mid(i, 2) == u"/*"_s) {
            const qsizetype end = sql.indexOf(u"*/"_s, i);
            i = end < 0 ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    qsizetype end = i;
    while (end < sql.size() && sql[end].isLetter()) ++end;
    return sql.mid(i, end - i).toUpper();
}

class PgConnection : public Connection {
public:
    PgConnection(const EngineSetup& setup, const QString& uri, OpenMode mode)
        : setup_(setup), session_(uri, setup), mode_(mode) {}

    // A database in use is the program's, made by this version or a later one; one to upgrade may
    // be older. Its version is read straight away, with the schema and the database it is in; only
    // when that fails is it asked why.
    void checkOurs() {
        Result version;
        try {
            version = session_.run(versionAndPlace());
        } catch (const DatabaseError&) {
            version = whyNotOurs();
        }
        const int made = version.rows() ? version.text(0, 0).toInt() : 0;
        if (version.rows()) setPlace(version, 1);
        if (made < kSchemaVersion && mode_ != OpenMode::Upgrade)
            throw DatabaseError(
                u"База данных %1 сделана прежней версией программы (%2, а нужна %3). Её владелец "
                u"обновляет её командой: tarvelo-db upgrade АДРЕС"_s.arg(place())
                    .arg(made)
                    .arg(kSchemaVersion));
    }

    // The version table is missing or cannot be read: says which; the version when it reads after all.
    Result whyNotOurs() {
        try {
            if (session_
                    .run(u"SELECT 1 FROM pg_class WHERE relname = %1 AND relnamespace = "
                         u"current_schema()::regnamespace"_s.arg(sql::literal(kSchemaTable)))
                    .rows() == 0)
                throw DatabaseError(
                    u"База данных %1 не является базой данных этой программы (в ней нет таблицы %2). "
                    u"База данных не изменена."_s.arg(place(), kSchemaTable));
            return session_.run(versionAndPlace());
        } catch (const DatabaseError& e) {
            if (e.kind() == Refusal::Other) throw;
            throw DatabaseError(u"Не удалось прочитать базу данных %1: %2"_s.arg(place(), e.detail()), e.kind());
        }
    }

    // The store's functions run with their owner's rights: a superuser's would have every right on
    // the server's machine. The store keeps any text the clerk types; a database in another encoding
    // refuses what its code page lacks, in the server's words. The schema the tables go in is the one
    // the owner's session makes them in.
    // The office's tables are made and brought up to date where changes are written: a standby
    // would refuse them one by one, after the copy was read whole.
    void refuseStandby() const {
        if (!session_.onStandby()) return;
        throw DatabaseError(
            u"Сервер базы данных %1 резервный и только читает: создать офис, скопировать его на сервер или "
            u"обновить можно только на сервере, принимающем изменения. Ничего не изменено."_s.arg(session_.host()),
            Refusal::ReadOnly);
    }

    void checkMaker() {
        if (session_.parameter("is_superuser") == u"on"_s)
            throw DatabaseError(
                u"Офис в базе данных %1 не создаётся от имени суперпользователя %2: функции хранилища работают с "
                u"правами владельца офиса, а суперпользователю открыто всё на машине сервера. Создайте роль "
                u"владельца офиса (createuser ВЛАДЕЛЕЦ; createdb --owner=ВЛАДЕЛЕЦ БАЗА) и запустите команду от её "
                u"имени."_s.arg(place(), session_.user()));
        if (const QString encoding = session_.parameter("server_encoding"); encoding != u"UTF8"_s)
            throw DatabaseError(
                u"База данных %1 создана в кодировке %2, а программе нужна кодировка UTF8, в которой хранится "
                u"любой текст. Создайте базу данных заново в кодировке UTF8 (createdb --encoding=UTF8 "
                u"--template=template0 ИМЯ). База данных не изменена."_s.arg(place(), encoding));
        const Result r = session_.run(u"SELECT current_schema(), current_database()"_s);
        if (r.isNull(0, 0))
            throw DatabaseError(
                u"В базе данных %1 нет схемы, в которой создавать таблицы: ни одна схема пути поиска "
                u"(search_path) не существует."_s.arg(place()));
        setPlace(r, 0);
    }

    // Clerks' rights are their owner's to give: the role must be there and be another than the owner.
    void changeRights(const QString& role, const QStringList& statements) {
        const Result r = session_.run(
            QByteArray("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = $1), pg_get_userbyid(relowner), "
                       "pg_has_role(relowner, 'USAGE') FROM pg_class WHERE oid = to_regclass($2)"),
            {role.toUtf8(), sql::quoted(kSchemaTable).toUtf8()});
        const QString owner = r.text(0, 1);
        if (r.text(0, 2) != u"t"_s)
            throw DatabaseError(
                u"Права на базу данных %1 даёт и забирает её владелец, роль %2, а команда "
                u"запущена от имени роли %3."_s.arg(place(), owner, session_.user()),
                Refusal::ReadOnly);
        if (r.text(0, 0) != u"t"_s)
            throw DatabaseError(
                u"Роль %1 не найдена для базы данных %2: её создаёт администратор сервера (createuser %1)."_s.arg(
                    role, place()));
        if (role == owner)
            throw DatabaseError(
                u"Роль %1 — владелец базы данных %2: у неё все права на офис, и ни дать их, ни "
                u"забрать нельзя."_s.arg(role, place()));
        begin(TransactionKind::Write);
        try {
            for (const QString& statement : statements) session_.run(statement);
            commit();
        } catch (...) {
            rollback();
            throw;
        }
    }
    const QString& schema() const { return schema_; }
    const QString& database() const { return database_; }

    const Dialect& dialect() const override { return dialect_; }
    bool acrossNetwork() const override { return true; }

    std::unique_ptr<Statement> prepare(const QString& sql, Rows rows) override {
        return std::make_unique<PgStatement>(session_, sql, rows);
    }

    // A read sees the moment of its first statement; it cannot write, so that a statement the clerk
    // typed changes nothing however it is written. A read's commit cannot fail, and is not waited for.
    void begin(TransactionKind kind) override {
        kind_ = kind;
        session_.beginWithNext(
            kind == TransactionKind::Write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY",
            kind == TransactionKind::Write);
    }
    void commit() override {
        if (kind_ == TransactionKind::Read) return session_.commitUnawaited();
        session_.commitWrite();
    }
    void rollback() override { session_.rollback(); }
    bool inTransaction() const override { return session_.inTransaction(); }

    OthersCommits othersCommitted() override {
        session_.readIdle();
        return session_.news().take();
    }
    void watchOthers(std::function<void()> came) override { session_.news().watch(std::move(came)); }

    // The catalog the program checks goes in the session's first flight, with its settings and the
    // version: the program's tables and, for a clerk who writes, the rights and the rules.
    void readCatalogAhead() {
        QStringList names;
        for (const schema::Table& t : setup_.tables) names.append(t.name);
        catalogAhead_ = queueTableInfos(session_, names);
        if (mode_ != OpenMode::Reading) writingChecksAhead_ = session_.queueAll(writingChecks());
    }

    // The program's tables are read at the first question, which opening the database asks of every
    // one; each is handed out once, as the database keeps what it is given.
    std::optional<TableInfo> tableInfo(const QString& table) override {
        if (!catalogRead_) {
            catalogRead_ = true;
            QStringList names;
            for (const schema::Table& t : setup_.tables) names.append(t.name);
            if (catalogAhead_.empty()) catalogAhead_ = queueTableInfos(session_, names);
            programTables_ = takeTableInfos(session_, std::exchange(catalogAhead_, {}), &programColumns_);
        }
        if (const auto it = programTables_.constFind(table.toLower()); it != programTables_.constEnd()) {
            TableInfo info = *it;
            programTables_.erase(it);
            return info;
        }
        return readTableInfo(session_, table);
    }

    // The shape as the server describes the prepared statement; a table's row id, which "*" brings
    // along, is left out by reading the statement through a list of its columns.
    QueryShape shapeOf(const QString& select) override {
        const QString statement = sql::withoutClosingSemicolons(select);
        const Numbered numbered = numberParameters(statement, session_.design());
        static const QStringList reading{u"SELECT"_s, u"WITH"_s, u"VALUES"_s, u"TABLE"_s};
        const auto notOneRead = [] { return DatabaseError(u"запрос должен быть одной командой выборки (SELECT)"_s); };
        if (numbered.several) throw notOneRead();
        Result described;
        try {
            described = session_.await([&](pg_conn* c) {
                return PQsendPrepare(c, "", numbered.sql.constData(), 0, nullptr) && PQsendDescribePrepared(c, "") ? 2
                                                                                                                   : 0;
            });
        } catch (const DatabaseError& e) {
            throw DatabaseError(u"ошибка в тексте запроса: %1"_s.arg(e.detail()), Refusal::Engine);
        }
        if (!reading.contains(firstWord(statement))) throw notOneRead();
        const pg_result* r = described.get();
        QueryShape shape;
        shape.parameters = PQnparams(r);
        // The program's tables' columns are known since the catalog was read; others are asked.
        QList<ColumnOrigin> origins;
        QHash<ColumnOrigin, TableColumn> fromTables;
        for (int i = 0; i < PQnfields(r); ++i) {
            if (PQftable(r, i) == InvalidOid) continue;
            const ColumnOrigin origin{PQftable(r, i), PQftablecol(r, i)};
            if (const auto known = programColumns_.constFind(origin); known != programColumns_.constEnd())
                fromTables.insert(origin, *known);
            else
                origins.append(origin);
        }
        if (!origins.isEmpty()) fromTables.insert(tableColumns(session_, origins));
        QStringList all, shown;
        for (int i = 0; i < PQnfields(r); ++i) {
            const QString name = QString::fromUtf8(PQfname(r, i));
            const unsigned table = PQftable(r, i);
            all.append(u"kit_c%1"_s.arg(i));
            if (table != InvalidOid && name == kRowid) continue;
            shown.append(all.last());
            // A table's column is typed by its table: the description gives a domain's base type. Under
            // its own name it is spelled as the design spells it.
            const auto column = fromTables.constFind({table, PQftablecol(r, i)});
            if (column == fromTables.constEnd()) {
                shape.columns.append(columnOfType(name, session_.type(PQftype(r, i)).name, 0));
                continue;
            }
            const schema::Column* designed = schema::findField(session_.design(), column->table, column->name);
            shape.columns.append(
                columnOfType(designed && name.compare(column->name, Qt::CaseInsensitive) == 0 ? designed->name : name,
                             column->typeName, column->size));
        }
        if (shape.columns.isEmpty()) throw notOneRead();
        shape.select = shown.size() == all.size() ? select
                                                  : u"SELECT %1 FROM (\n%2\n) AS kit_query (%3)"_s.arg(
                                                        shown.join(u", "_s), statement, all.join(u", "_s));
        return shape;
    }

    std::unique_ptr<Connection> openAnother() override {
        auto another = std::make_unique<PgConnection>(setup_, session_.uri(), OpenMode::Existing);
        another->schema_ = schema_;
        another->programColumns_ = programColumns_;
        another->database_ = database_;
        return another;
    }

    void setInterrupt(std::function<bool()> keepGoing) override { session_.setInterrupt(std::move(keepGoing)); }

    // The moment's rows are taken by the server into a cursor of the session's when it starts: a
    // transaction held while the clerk looks would hold back every writer's cleaning up, and be
    // ended as idle.
    std::unique_ptr<KeptRows> keep(const ReadPlan& plan, int ahead) override {
        const PlanStatement statement = readingPlan(plan.describe, [&] { return planStatement(*this, plan); });
        return std::make_unique<PgMoment>(session_, statement, plan.describe, ahead);
    }

    // A standby makes no table, a temporary one neither.
    bool keepsResults() override {
        session_.ready();
        return !session_.onStandby();
    }
    int session() const override { return session_.generation(); }

    // Each clerk writes the five tables; the ledger and the rules are the owner's, run for them. The
    // rules are read with the rights, in one round trip: a database whose rules went or were changed
    // is not used until its owner restores them.
    void startWriting() override {
        const bool existing = mode_ != OpenMode::CreateIfMissing;
        const QList<Rule> all = existing ? storeRules() : QList<Rule>();
        if (writingChecksAhead_.empty()) writingChecksAhead_ = session_.queueAll(writingChecks());
        const std::vector<Result> r = session_.takeAll(std::exchange(writingChecksAhead_, {}));
        QStringList unwritable;
        for (int row = 0; row < r[0].rows(); ++row) unwritable.append(r[0].text(row, 0));
        for (const schema::Table& t : setup_.tables)
            if (unwritable.contains(t.name.toLower()))
                throw DatabaseError(
                    u"База данных %1 недоступна для записи: нет права изменять таблицу %2 (его даёт "
                    u"владелец базы данных)."_s.arg(place(), t.name),
                    Refusal::ReadOnly);
        if (!existing) return;
        QHash<QString, QString> objects;
        for (int row = 0; row < r[1].rows(); ++row)
            objects.insert(objectKey(r[1].text(row, 0), r[1].text(row, 1)), r[1].text(row, 2));
        rulesToRestore_ = rulesNotInPlace(all, objects);
        if (mode_ == OpenMode::Upgrade || rulesToRestore_.isEmpty()) return;
        QStringList titles;
        for (const Rule& rule : rulesToRestore_) titles.append(ruleTitle(rule));
        throw DatabaseError(
            u"В базе данных %1 нет правил хранилища или они изменены: %2. Её владелец восстанавливает их "
            u"командой: tarvelo-db upgrade АДРЕС"_s.arg(place(), titles.join(u", "_s)));
    }

    // The server's reads need nothing readied.
    void startReading() override {}

    // The program never alters a server's schema: its owner does, with tarvelo-db upgrade, which
    // makes again every rule that went or was changed.
    void upgrade(const QList<schema::Table>& tables, const QList<schema::Link>&) override {
        if (mode_ != OpenMode::Upgrade) return;
        begin(TransactionKind::Write);
        try {
            for (const QString& statement : upgradeStatements(schema_, tables, rulesToRestore_))
                session_.run(statement);
            commit();
        } catch (...) {
            rollback();
            throw;
        }
    }

    QString place() const override { return u"сервера %1"_s.arg(shownAddress(session_.uri())); }

private:
    static QString versionAndPlace() {
        return u"SELECT max(version), current_schema(), current_database() FROM %1"_s.arg(sql::quoted(kSchemaTable));
    }
    void setPlace(const Result& r, int column) {
        schema_ = r.text(0, column);
        database_ = r.text(0, column + 1);
    }
    QList<Rule> storeRules() const { return rules(schema_, setup_.tables, setup_.links); }

    // The tables the role may not write, and, in a store that exists, the rules' objects as the
    // catalog has them (which their names find: those do not depend on the schema).
    QStringList writingChecks() const {
        QStringList names;
        for (const schema::Table& t : setup_.tables) names.append(sql::literal(t.name.toLower()));
        const QString rights =
            u"SELECT c.relname FROM pg_class c WHERE c.relname IN (%1) AND "
            u"c.relnamespace = current_schema()::regnamespace AND NOT (has_table_privilege(c.oid, 'INSERT') AND "
            u"has_table_privilege(c.oid, 'UPDATE') AND has_table_privilege(c.oid, 'DELETE'))"_s.arg(
                names.join(u", "_s));
        if (mode_ == OpenMode::CreateIfMissing) return {rights};
        return {rights, ruleObjectsStatement(storeRules(), setup_.tables)};
    }

    const EngineSetup setup_;
    Session session_;
    OpenMode mode_;
    QString schema_, database_;  // of the office, as the session names them
    const PgDialect dialect_{schema_};
    QList<Rule> rulesToRestore_;                     // found missing or changed when the store was readied
    TransactionKind kind_ = TransactionKind::Write;  // of the transaction begun last
    bool catalogRead_ = false;
    QHash<QString, TableInfo> programTables_;  // read, not yet handed out
    QHash<ColumnOrigin, TableColumn> programColumns_;
    Session::Queued catalogAhead_, writingChecksAhead_;  // queued with the first flight, not yet taken
};

}  // namespace

std::unique_ptr<Connection> connect(const EngineSetup& setup, const QString& uri, const QString& alias, OpenMode mode) {
    if (!alias.isEmpty() && carriesPassword(uri))
        throw DatabaseError(
            u"В адресе сервера псевдонима %1 (или в файле служб pg_service.conf, который он называет) указан пароль: %2."_s
                .arg(alias, wherePasswordsGo()));
    auto connection = std::make_unique<PgConnection>(setup, uri, mode);
    if (mode == OpenMode::CreateIfMissing || mode == OpenMode::Upgrade) connection->refuseStandby();
    if (mode == OpenMode::CreateIfMissing) {
        connection->checkMaker();
    } else {
        connection->readCatalogAhead();
        connection->checkOurs();
    }
    return connection;
}

void grantRights(const EngineSetup& setup, const QString& uri, const QString& role, Access access) {
    PgConnection connection(setup, uri, OpenMode::Existing);
    connection.checkOurs();
    connection.changeRights(role,
                            grantStatements(connection.schema(), connection.database(), setup.tables, role, access));
}

void revokeRights(const EngineSetup& setup, const QString& uri, const QString& role) {
    PgConnection connection(setup, uri, OpenMode::Existing);
    connection.checkOurs();
    connection.changeRights(role, revokeStatements(connection.schema(), connection.database(), setup.tables, role));
}

}  // namespace kit::postgres
