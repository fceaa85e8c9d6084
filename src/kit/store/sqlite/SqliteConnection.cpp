#include "kit/store/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <utility>

#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/HeldFiles.h"
#include "kit/store/HeldMoment.h"
#include "kit/store/sqlite/DataFile.h"
#include "kit/store/sqlite/SqliteCatalog.h"
#include "kit/store/sqlite/SqliteDialect.h"
#include "kit/store/sqlite/SqliteErrors.h"
#include "kit/store/sqlite/SqliteSchema.h"
#include "kit/store/sqlite/SqliteStatement.h"

using namespace Qt::StringLiterals;

namespace kit::sqlite {

namespace {

class SqliteConnection : public Connection {
public:
    // Throws the reason, in the clerk's words, when the file cannot be opened.
    SqliteConnection(const QString& path, bool create) : path_(path) {
        const QByteArray name = QFile::encodeName(path);
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (const int rc = sqlite3_open_v2(name.constData(), &handle_, flags, nullptr); rc != SQLITE_OK) refuseOpen(rc);
        sqlite3_extended_result_codes(handle_, 1);
        sqlite3_busy_timeout(handle_, 5000);
        heldfiles::hold(datafile::filesOf(path_));
    }
    ~SqliteConnection() override {
        dataVersion_.reset();
        sqlite3_close_v2(handle_);
        heldfiles::release(datafile::filesOf(path_));
    }

    // The file is the program's database and its schema reads: nothing wrote to it yet.
    void checkReadable() {
        try {
            datafile::checkHeader(handle_, path_);
        } catch (const DatabaseError&) {
            sqlite3_close_v2(std::exchange(handle_, nullptr));
            throw;
        }
        sqlite3_stmt* probe = nullptr;
        int rc = sqlite3_prepare_v2(handle_, "SELECT count(*) FROM sqlite_schema", -1, &probe, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(probe) == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(handle_);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) refuseOpen(rc);
    }

    const Dialect& dialect() const override {
        static const SqliteDialect dialect;
        return dialect;
    }

    // The engine reads rows as they are asked for, however many.
    std::unique_ptr<Statement> prepare(const QString& sql, Rows) override {
        return std::make_unique<SqliteStatement>(handle_, sql);
    }

    // A read fixes its moment at once, so that what it sees is the state when it began.
    void begin(TransactionKind kind) override {
        if (kind == TransactionKind::Write) {
            run(u"BEGIN IMMEDIATE"_s);
            return;
        }
        run(u"BEGIN; SELECT count(*) FROM sqlite_schema"_s);
    }
    void commit() override { run(u"COMMIT"_s); }
    void rollback() override {
        if (inTransaction()) sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool inTransaction() const override { return !sqlite3_get_autocommit(handle_); }

    // The engine's data version moves with every commit of another connection to the file.
    bool othersMayHaveCommitted() override {
        if (!dataVersion_)
            dataVersion_ = std::make_unique<SqliteStatement>(handle_, u"PRAGMA data_version"_s);
        const qint64 now = dataVersion_->step() ? dataVersion_->value(0).toLongLong() : 0;
        dataVersion_->reset();
        return std::exchange(lastDataVersion_, now) != now;
    }

    std::optional<TableInfo> tableInfo(const QString& table) override { return readTableInfo(handle_, table); }

    QueryShape shapeOf(const QString& select) override {
        const QByteArray text = select.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK)
            throw DatabaseError(u"ошибка в тексте запроса: %1"_s.arg(errorText(handle_)), Refusal::Engine);
        const bool more = tail && !QByteArray(tail).trimmed().isEmpty();
        if (!stmt || more || sqlite3_stmt_readonly(stmt) == 0 || sqlite3_column_count(stmt) == 0) {
            sqlite3_finalize(stmt);
            throw DatabaseError(u"запрос должен быть одной командой выборки (SELECT)"_s);
        }
        QueryShape shape;
        shape.select = select;
        shape.parameters = sqlite3_bind_parameter_count(stmt);
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            shape.columns.append(columnFromDeclaration(QString::fromUtf8(sqlite3_column_name(stmt, i)),
                                                       QString::fromUtf8(sqlite3_column_decltype(stmt, i))));
        sqlite3_finalize(stmt);
        return shape;
    }

    std::unique_ptr<Connection> openAnother() override { return std::make_unique<SqliteConnection>(path_, false); }

    // A read transaction held on a connection of its own costs the other connections nothing: the
    // journal keeps its moment while they commit.
    std::unique_ptr<KeptRows> keep(const ReadPlan& plan) override { return std::make_unique<HeldMoment>(*this, plan); }

    void setInterrupt(std::function<bool()> keepGoing) override {
        keepGoing_ = std::move(keepGoing);
        if (!keepGoing_) {
            sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
            return;
        }
        sqlite3_progress_handler(
            handle_, 20000, [](void* self) { return static_cast<SqliteConnection*>(self)->keepGoing_() ? 0 : 1; },
            this);
    }

    // Every committed change is synced to disk before the post returns.
    void startWriting() override {
        if (const QString why = datafile::whyNotWritable(path_); !why.isEmpty())
            throw DatabaseError(u"База данных %1 недоступна для записи: %2."_s.arg(path_, why), Refusal::ReadOnly);
        for (const char* pragma :
             {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = OFF"})
            if (const int rc = sqlite3_exec(handle_, pragma, nullptr, nullptr, nullptr); rc != SQLITE_OK)
                refuseOpen(rc);
    }

    // A rule that went, or was replaced by another under its name, is made again.
    void upgrade(const QList<schema::Table>& tables, const QList<schema::Link>& links) override {
        QHash<QString, QString> present;
        {
            SqliteStatement objects(handle_, u"SELECT name, sql FROM sqlite_schema"_s);
            while (objects.step()) present.insert(objects.value(0).toString().toLower(), objects.value(1).toString());
        }
        const QList<Rule> missing = rulesNotInPlace(rules(tables, links), present);
        if (missing.isEmpty()) return;
        begin(TransactionKind::Write);
        try {
            for (const Rule& r : missing)
                for (const QString& statement : r.statements) run(statement);
            commit();
        } catch (...) {
            rollback();
            throw;
        }
    }

    QString place() const override { return u"каталога %1"_s.arg(QFileInfo(path_).absolutePath()); }

private:
    [[noreturn]] void refuseOpen(int rc) {
        const DatabaseError error = openRefusal(handle_, rc, path_);
        dataVersion_.reset();
        sqlite3_close_v2(std::exchange(handle_, nullptr));
        throw error;
    }

    // Statements of the connection's own, which need no binding and return no rows.
    void run(const QString& sql) {
        if (const int rc = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
            throw refusal(handle_, rc);
    }

    QString path_;
    sqlite3* handle_ = nullptr;
    std::unique_ptr<SqliteStatement> dataVersion_;
    std::function<bool()> keepGoing_;
    qint64 lastDataVersion_ = -1;
};

}  // namespace

std::unique_ptr<Connection> connect(const EngineSetup& setup, const QString& directory, const QString& alias,
                                    OpenMode mode) {
    if (!QFileInfo(directory).isDir())
        throw DatabaseError(alias.isEmpty() ? u"Каталог %1 не существует"_s.arg(directory)
                                            : u"Каталог %1 псевдонима %2 не существует"_s.arg(directory, alias));
    const QString path = QDir(QDir(directory).absolutePath()).filePath(setup.databaseFile);
    const bool existing = mode != OpenMode::CreateIfMissing || QFileInfo::exists(path);
    if (existing) datafile::checkPresent(path);
    auto connection = std::make_unique<SqliteConnection>(path, mode == OpenMode::CreateIfMissing);
    if (existing) connection->checkReadable();
    return connection;
}

}  // namespace kit::sqlite
