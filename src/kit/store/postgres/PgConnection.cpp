#include "kit/store/postgres/PgConnection.h"

#include <libpq-fe.h>

#include "kit/store/DatabaseError.h"
#include "kit/store/HeldMoment.h"
#include "kit/store/SqlText.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/postgres/PgCatalog.h"
#include "kit/store/postgres/PgDialect.h"
#include "kit/store/postgres/PgErrors.h"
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
    PgConnection(const QString& uri, const QList<schema::Table>& design, bool upgrading)
        : session_(uri, design), upgrading_(upgrading) {}

    // A database in use is the program's, made by this version or a later one; one to upgrade may
    // be older. Its version is read straight away; only when that fails is it asked why.
    void checkOurs() {
        Result version;
        try {
            version = session_.run(u"SELECT max(version) FROM %1"_s.arg(sql::quoted(kSchemaTable)));
        } catch (const DatabaseError&) {
            version = whyNotOurs();
        }
        const int made = version.rows() ? version.text(0, 0).toInt() : 0;
        if (made < kSchemaVersion && !upgrading_)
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
            return session_.run(u"SELECT max(version) FROM %1"_s.arg(sql::quoted(kSchemaTable)));
        } catch (const DatabaseError& e) {
            if (e.kind() == Refusal::Other) throw;
            throw DatabaseError(u"Не удалось прочитать базу данных %1: %2"_s.arg(place(), e.detail()), e.kind());
        }
    }

    const Dialect& dialect() const override {
        static const PgDialect dialect;
        return dialect;
    }

    std::unique_ptr<Statement> prepare(const QString& sql, Rows rows) override {
        return std::make_unique<PgStatement>(session_, sql, rows);
    }

    // A read sees the moment of its first statement; it cannot write, so that a statement the clerk
    // typed changes nothing however it is written. A read's commit cannot fail, and is not waited for.
    void begin(TransactionKind kind) override {
        kind_ = kind;
        session_.beginWithNext(kind == TransactionKind::Write ? "BEGIN"
                                                              : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    void commit() override {
        if (kind_ == TransactionKind::Read) return session_.commitUnawaited();
        if (session_.dropUnsentBegin()) return;
        const Result done = session_.run(u"COMMIT"_s);
        // A transaction that failed is rolled back by its commit, which says so.
        if (QByteArray(PQcmdStatus(done.get())) == "ROLLBACK")
            throw DatabaseError::refused(Refusal::Engine, u"изменение не записано"_s);
    }
    void rollback() override {
        if (session_.dropUnsentBegin() || !session_.inTransaction()) return;
        try {
            session_.run(u"ROLLBACK"_s);
        } catch (const DatabaseError&) {
            // The session is gone, and its transaction with it.
        }
    }
    bool inTransaction() const override { return session_.inTransaction(); }

    bool othersMayHaveCommitted() override { return session_.changesAnnounced(); }

    // The program's tables are read in one statement at the first question, which opening the
    // database asks of every one; each is handed out once, as the database keeps what it is given.
    std::optional<TableInfo> tableInfo(const QString& table) override {
        if (!catalogRead_) {
            catalogRead_ = true;
            QStringList names;
            for (const schema::Table& t : session_.design()) names.append(t.name);
            programTables_ = readTableInfos(session_, names);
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
        const Numbered numbered = numberParameters(statement);
        static const QStringList reading{u"SELECT"_s, u"WITH"_s, u"VALUES"_s, u"TABLE"_s};
        const auto notOneRead = [] { return DatabaseError(u"запрос должен быть одной командой выборки (SELECT)"_s); };
        if (numbered.several) throw notOneRead();
        Result described;
        try {
            session_.await([&](pg_conn* c) { return PQsendPrepare(c, "", numbered.sql.constData(), 0, nullptr); });
            described = session_.await([](pg_conn* c) { return PQsendDescribePrepared(c, ""); });
        } catch (const DatabaseError& e) {
            throw DatabaseError(u"ошибка в тексте запроса: %1"_s.arg(e.detail()), Refusal::Engine);
        }
        if (!reading.contains(firstWord(statement))) throw notOneRead();
        const pg_result* r = described.get();
        QueryShape shape;
        shape.parameters = PQnparams(r);
        QStringList all, shown;
        for (int i = 0; i < PQnfields(r); ++i) {
            const QString name = QString::fromUtf8(PQfname(r, i));
            const unsigned table = PQftable(r, i);
            all.append(u"kit_c%1"_s.arg(i));
            if (table != InvalidOid && name == kRowid) continue;
            shown.append(all.last());
            const QString type = session_.type(PQftype(r, i)).name;
            const int size =
                table != InvalidOid && type == u"text"_s ? textSize(session_, table, PQftablecol(r, i)) : 0;
            shape.columns.append(columnOfType(name, type, size));
        }
        if (shape.columns.isEmpty()) throw notOneRead();
        shape.select = shown.size() == all.size() ? select
                                                  : u"SELECT %1 FROM (\n%2\n) AS kit_query (%3)"_s.arg(
                                                        shown.join(u", "_s), statement, all.join(u", "_s));
        return shape;
    }

    std::unique_ptr<Connection> openAnother() override {
        return std::make_unique<PgConnection>(session_.uri(), session_.design(), false);
    }

    void setInterrupt(std::function<bool()> keepGoing) override { session_.setInterrupt(std::move(keepGoing)); }

    // A read transaction held on a session of its own, REPEATABLE READ, keeps the moment.
    std::unique_ptr<KeptRows> keep(const ReadPlan& plan) override { return std::make_unique<HeldMoment>(*this, plan); }

    // Each clerk writes the five tables; the ledger and the rules are the owner's, run for them. The
    // tables are asked about in one statement.
    void startWriting() override {
        QStringList names;
        for (const schema::Table& t : session_.design()) names.append(sql::literal(t.name.toLower()));
        const Result refused = session_.run(
            u"SELECT c.relname FROM pg_class c WHERE c.relname IN (%1) AND "
            u"c.relnamespace = current_schema()::regnamespace AND NOT (has_table_privilege(c.oid, 'INSERT') AND "
            u"has_table_privilege(c.oid, 'UPDATE') AND has_table_privilege(c.oid, 'DELETE'))"_s.arg(
                names.join(u", "_s)));
        QStringList unwritable;
        for (int r = 0; r < refused.rows(); ++r) unwritable.append(refused.text(r, 0));
        for (const schema::Table& t : session_.design())
            if (unwritable.contains(t.name.toLower()))
                throw DatabaseError(
                    u"База данных %1 недоступна для записи: нет права изменять таблицу %2 (его даёт "
                    u"владелец базы данных)."_s.arg(place(), t.name),
                    Refusal::ReadOnly);
    }

    // The program never alters a server's schema: its owner does, with tarvelo-db upgrade.
    void upgrade(const QList<schema::Table>& tables, const QList<schema::Link>& links) override {
        if (!upgrading_) return;
        begin(TransactionKind::Write);
        try {
            for (const QString& statement : upgradeStatements(tables, links)) session_.run(statement);
            commit();
        } catch (...) {
            rollback();
            throw;
        }
    }

    QString place() const override { return u"сервера %1"_s.arg(shownAddress(session_.uri())); }

private:
    Session session_;
    bool upgrading_;
    TransactionKind kind_ = TransactionKind::Write;  // of the transaction begun last
    bool catalogRead_ = false;
    QHash<QString, TableInfo> programTables_;  // read, not yet handed out
};

}  // namespace

std::unique_ptr<Connection> connect(const EngineSetup& setup, const QString& uri, const QString& alias, OpenMode mode) {
    if (!alias.isEmpty() && carriesPassword(uri))
        throw DatabaseError(u"В адресе сервера псевдонима %1 указан пароль: %2."_s.arg(alias, wherePasswordsGo()));
    auto connection = std::make_unique<PgConnection>(uri, setup.tables, mode == OpenMode::Upgrade);
    if (mode != OpenMode::CreateIfMissing) connection->checkOurs();
    return connection;
}

}  // namespace kit::postgres
