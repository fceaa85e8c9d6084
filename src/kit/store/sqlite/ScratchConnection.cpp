/*
 * Provides a Connection over a private temporary SQLite database. Statements, transactions and
 * table descriptions go to the engine through one handle, owned from constructor to destructor.
 * Calls about other writers, interrupts and upgrades do nothing or answer empty, while those for
 * query shapes, further connections and kept rows throw.
 */
#include "kit/store/sqlite/ScratchConnection.h"

#include <sqlite3.h>

#include "kit/store/DatabaseError.h"
#include "kit/store/sqlite/SqliteCatalog.h"
#include "kit/store/sqlite/SqliteDialect.h"
#include "kit/store/sqlite/SqliteErrors.h"
#include "kit/store/sqlite/SqliteStatement.h"

using namespace Qt::StringLiterals;

namespace kit::sqlite {

namespace {

// Only statements and transactions: it holds no store, nobody else writes it, and nothing in it needs
// to outlive the program.
class ScratchConnection : public Connection {
public:
    ScratchConnection() {
        if (const int rc = sqlite3_open_v2("", &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            rc != SQLITE_OK) {
            // A constructor that throws gets no destructor call, so the handle is closed here,
            // after the error has been taken from it.
            const DatabaseError error = refusal(handle_, rc);
            sqlite3_close_v2(handle_);
            throw error;
        }
        sqlite3_extended_result_codes(handle_, 1);
        run("PRAGMA synchronous = OFF; PRAGMA journal_mode = OFF");
    }
    // With statements still unfinalized, close_v2 puts off the real close until the last of them
    // is finalized.
    ~ScratchConnection() override { sqlite3_close_v2(handle_); }

    const Dialect& dialect() const override {
        static const SqliteDialect dialect;
        return dialect;
    }
    bool acrossNetwork() const override { return false; }
    std::unique_ptr<Statement> prepare(const QString& sql, Rows) override {
        return std::make_unique<SqliteStatement>(handle_, sql);
    }
    void begin(TransactionKind) override { run("BEGIN"); }
    void commit() override { run("COMMIT"); }
    void rollback() override {
        // Outside a transaction ROLLBACK would be an error, so it is skipped; the result is not
        // reported.
        if (inTransaction()) sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // The engine turns autocommit off at BEGIN and on again when the transaction ends, including
    // when it rolls back by itself after an error.
    bool inTransaction() const override { return !sqlite3_get_autocommit(handle_); }
    OthersCommits othersCommitted() override { return {}; }
    void watchOthers(std::function<void()>) override {}
    std::optional<TableInfo> tableInfo(const QString& table) override { return readTableInfo(handle_, table); }
    QueryShape shapeOf(const QString&) override { refuse(); }
    std::unique_ptr<Connection> openAnother() override { refuse(); }
    void setInterrupt(std::function<bool()>) override {}
    std::unique_ptr<KeptRows> keep(const ReadPlan&, int) override { refuse(); }
    void startWriting() override {}
    void startReading() override {}
    void upgrade(const QList<schema::Table>&, const QList<schema::Link>&) override {}
    QString place() const override { return u"временной базы данных программы"_s; }

private:
    // Being noreturn lets the overrides that must return a value consist of this call alone.
    [[noreturn]] static void refuse() {
        throw DatabaseError(u"временная база данных программы хранит только результаты"_s);
    }
    void run(const char* sql) {
        if (const int rc = sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
            throw refusal(handle_, rc);
    }

    sqlite3* handle_ = nullptr;
};

}  // namespace

std::unique_ptr<Connection> scratch() { return std::make_unique<ScratchConnection>(); }

}  // namespace kit::sqlite
