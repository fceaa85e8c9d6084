#include "kit/store/ReadTransaction.h"

#include <sqlite3.h>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Statement.h"

using namespace Qt::StringLiterals;

namespace kit {

ReadTransaction::ReadTransaction(Database& db, const QString& table) : table_(table) {
    sqlite3* handle = db.handle();
    if (!handle || !sqlite3_get_autocommit(handle)) return;
    Statement& begin = db.prepared(u"BEGIN"_s, table);
    begin.step();
    begin.reset();
    db_ = &db;
}

// Nothing was written, so the end loses nothing; should it fail, the transaction is rolled back so
// that the connection's next write starts afresh.
ReadTransaction::~ReadTransaction() {
    if (!db_) return;
    try {
        Statement& commit = db_->prepared(u"COMMIT"_s, table_);
        commit.step();
        commit.reset();
    } catch (const DatabaseError&) {
        sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace kit
