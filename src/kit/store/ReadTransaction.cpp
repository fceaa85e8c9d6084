#include "kit/store/ReadTransaction.h"

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"

namespace kit {

ReadTransaction::ReadTransaction(Database& db) {
    if (db.inTransaction()) return;
    db.begin(TransactionKind::Read);
    db_ = &db;
}

// Nothing was written, so the end loses nothing; should it fail, the transaction is rolled back so
// that the connection's next write starts afresh.
ReadTransaction::~ReadTransaction() {
    if (!db_) return;
    try {
        db_->commit();
    } catch (const DatabaseError&) {
        db_->rollback();
    }
}

}  // namespace kit
