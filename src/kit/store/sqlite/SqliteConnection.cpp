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
#include "kit/store/sqlite/DataVersion.h"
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
    // A new file is made to be written; one that is there is first opened only to look at it, and
    // for writing only once it is known to be the program's (see startWriting). Another connection
    // to a file checked already writes or reads as the first does. Throws the reason, in the
    // clerk's words, when the file cannot be opened.
    enum class Opening { Create, LookAt, Write, Read };
    SqliteConnection(const QString& path, Opening opening) : path_(path) {
        if (opening == Opening::LookAt || opening == Opening::Read) {
            handle_ = datafile::openForReading(
                path_, opening == Opening::LookAt ? datafile::Reading::Briefly : datafile::Reading::AtLength);
            readOnly_ = true;
            ready();
        } else {
            openForWriting(opening == Opening::Create);
        }
        identity_ = datafile::identityOf(path_);
        heldfiles::hold(datafile::filesOf(path_));
    }
    ~SqliteConnection() override {
        dataVersion_.forget();
        sqlite3_close_v2(handle_);
        heldfiles::release(datafile::filesOf(path_));
    }

    // The file is the program's database and its schema reads: nothing wrote to it yet.
    void checkReadable() {
        try {
            datafile::checkHeader(handle_, path_);
        } catch (const DatabaseError&) {
            // The handle becomes null so that the destructor does not close it a second time;
            // closing null does nothing.
            sqlite3_close_v2(std::exchange(handle_, nullptr));
            throw;
        }
        sqlite3_stmt* probe = nullptr;
        int rc = sqlite3_prepare_v2(handle_, "SELECT count(*) FROM sqlite_schema", -1, &probe, nullptr);
        // Preparing and stepping make the engine read the schema, which brings out a lock or
        // damage that opening alone does not show. The error code is taken before the probe is
        // finalized, and the probe is finalized before refuseOpen closes the handle.
        if (rc == SQLITE_OK) rc = sqlite3_step(probe) == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(handle_);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) refuseOpen(rc);
    }

    // A file that holds tables, none of them the program's, is another program's database: the
    // program's tables are never made in it.
    void refuseAnotherProgramsFile(const QList<schema::Table>& design) {
        QStringList found;
        {
            SqliteStatement tables(handle_, u"SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"_s);
            while (tables.step()) found.append(tables.value(0).toString());
        }
        for (const schema::Table& t : design)
            if (found.contains(t.name, Qt::CaseInsensitive)) return;
        if (found.isEmpty()) return;
        throw DatabaseError(u"Файл %1 — база данных другой программы (в нём таблицы: %2). Файл не изменён."_s.arg(
            path_, found.join(u", "_s)));
    }

    const Dialect& dialect() const override {
        static const SqliteDialect dialect;
        return dialect;
    }
    bool acrossNetwork() const override { return false; }

    // The engine reads rows as they are asked for, however many.
    std::unique_ptr<Statement> prepare(const QString& sql, Rows) override {
        return std::make_unique<SqliteStatement>(handle_, sql);
    }

    // A read fixes its moment at once, so that what it sees is the state when it began.
    void begin(TransactionKind kind) override {
        writing_ = kind == TransactionKind::Write;
        if (writing_) {
            run(u"BEGIN IMMEDIATE"_s);
            return;
        }
        run(u"BEGIN; SELECT count(*) FROM sqlite_schema"_s);
    }
    // A write is acknowledged only while the file at the path is the one the connection writes: a
    // file removed or put in its place would keep none of it once the program ends.
    void commit() override {
        if (writing_ && inTransaction() && datafile::identityOf(path_) != identity_) {
            rollback();
            throw DatabaseError::refusedAs(
                Refusal::Io, u"файл базы данных %1 удалён или заменён другим файлом, после того как программа его "
                             u"открыла; изменение не записано. Верните файл на место или перезапустите программу."_s
                                 .arg(path_));
        }
        run(u"COMMIT"_s);
    }
    void rollback() override {
        if (inTransaction()) sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool inTransaction() const override { return !sqlite3_get_autocommit(handle_); }

    // The engine cannot tell which tables another connection's commit changed: the ledger says.
    OthersCommits othersCommitted() override { return {dataVersion_.takeMoved(handle_), {}}; }
    void watchOthers(std::function<void()> came) override { dataVersion_.watch(handle_, std::move(came)); }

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
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // A table's column under its own name is spelled as its table declares it, whatever case
            // the statement writes it in.
            const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
            const QString declared = QString::fromUtf8(sqlite3_column_origin_name(stmt, i));
            shape.columns.append(
                columnFromDeclaration(name.compare(declared, Qt::CaseInsensitive) == 0 ? declared : name,
                                      QString::fromUtf8(sqlite3_column_decltype(stmt, i))));
        }
        sqlite3_finalize(stmt);
        return shape;
    }

    std::unique_ptr<Connection> openAnother() override {
        return std::make_unique<SqliteConnection>(path_, readOnly_ ? Opening::Read : Opening::Write);
    }

    // A read transaction held on a connection of its own costs the other connections nothing: the
    // journal keeps its moment while they commit. Its reads cost no exchange, so the rows are read
    // only as they are asked for.
    std::unique_ptr<KeptRows> keep(const ReadPlan& plan, int) override {
        return std::make_unique<HeldMoment>(*this, plan);
    }

    void setInterrupt(std::function<bool()> keepGoing) override {
        // The function is stored in the object because the engine keeps only a bare pointer to the
        // connection. An empty one removes the handler, since calling it would throw.
        keepGoing_ = std::move(keepGoing);
        if (!keepGoing_) {
            sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
            return;
        }
        // Called about every 20000 steps of the engine's virtual machine; a result of 1 interrupts
        // the running statement.
        sqlite3_progress_handler(
            handle_, 20000, [](void* self) { return static_cast<SqliteConnection*>(self)->keepGoing_() ? 0 : 1; },
            this);
    }

    // The file looked at is opened again, now to be written; every committed change is synced to
    // disk before the post returns.
    void startWriting() override {
        if (const QString why = datafile::whyNotWritable(path_); !why.isEmpty())
            throw DatabaseError(u"База данных %1 недоступна для записи: %2."_s.arg(path_, why), Refusal::ReadOnly);
        reopenForWriting();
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

    // Where the folder can be written, the file is read by a connection like any program's, whose
    // close as the file's last one puts the log into it and takes the log away; elsewhere it stays
    // read as it was opened.
    void startReading() override {
        if (datafile::whyNotWritable(path_).isEmpty()) reopenForWriting();
    }

    QString place() const override { return u"каталога %1"_s.arg(QFileInfo(path_).absolutePath()); }

private:
    void ready() {
        sqlite3_extended_result_codes(handle_, 1);
        sqlite3_busy_timeout(handle_, 5000);
    }

    void openForWriting(bool create) {
        const QByteArray name = QFile::encodeName(path_);
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (const int rc = sqlite3_open_v2(name.constData(), &handle_, flags, nullptr); rc != SQLITE_OK) refuseOpen(rc);
        ready();
    }

    // The connection that only read goes before the one that writes comes: an engine's
    // connections in one process share their locks, and none is held while neither is open.
    void reopenForWriting() {
        if (!readOnly_) return;
        dataVersion_.forget();
        sqlite3_close_v2(std::exchange(handle_, nullptr));
        readOnly_ = false;
        openForWriting(false);
        if (datafile::identityOf(path_) != identity_)
            throw DatabaseError(
                u"Файл базы данных %1 заменён другим файлом, пока программа его открывала. Файл не "
                u"изменён; попробуйте ещё раз."_s.arg(path_));
    }

    [[noreturn]] void refuseOpen(int rc) {
        const DatabaseError error = openRefusal(handle_, rc, path_);
        dataVersion_.forget();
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
    bool readOnly_ = false;
    bool writing_ = false;                        // the transaction begun last is a write
    std::optional<datafile::Identity> identity_;  // of the file opened first
    DataVersion dataVersion_;
    std::function<bool()> keepGoing_;
};

}  // namespace

std::unique_ptr<Connection> connect(const EngineSetup& setup, const QString& directory, const QString& alias,
                                    OpenMode mode) {
    if (!QFileInfo(directory).isDir())
        throw DatabaseError(alias.isEmpty() ? u"Каталог %1 не существует"_s.arg(directory)
                                            : u"Каталог %1 псевдонима %2 не существует"_s.arg(directory, alias));
    const QString path = QDir(QDir(directory).absolutePath()).filePath(setup.databaseFile);
    datafile::checkJournals(path);
    if (mode == OpenMode::CreateIfMissing && !QFileInfo::exists(path))
        return std::make_unique<SqliteConnection>(path, SqliteConnection::Opening::Create);
    datafile::checkPresent(path);
    auto connection = std::make_unique<SqliteConnection>(path, SqliteConnection::Opening::LookAt);
    connection->checkReadable();
    if (mode == OpenMode::CreateIfMissing) connection->refuseAnotherProgramsFile(setup.tables);
    return connection;
}

}  // namespace kit::sqlite
