/*
 * Runs one prepared statement on a connection it borrows, while owning the statement itself. A
 * read is stepped row by row straight from the engine; a write passed to start runs to its end
 * there, and step and value then replay its kept rows or its refusal. The order is bind,
 * optionally start, then step until it returns false, and reset before the next run.
 */
#include "kit/store/sqlite/SqliteStatement.h"

#include <sqlite3.h>

#include "kit/store/DatabaseError.h"
#include "kit/store/StoredValue.h"
#include "kit/store/sqlite/SqliteErrors.h"

namespace kit::sqlite {

SqliteStatement::SqliteStatement(sqlite3* handle, const QString& sql) : handle_(handle) {
    const QByteArray text = sql.toUtf8();
    // A failed prepare leaves stmt_ null, so throwing from the constructor, which skips the
    // destructor, leaks nothing.
    if (const int rc = sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &stmt_, nullptr);
        rc != SQLITE_OK)
        fail(rc);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::fail(int rc) const { throw refusal(handle_, rc); }

void SqliteStatement::bind(int index, const QVariant& value) {
    // Callers count parameters from 0, the engine from 1.
    const int at = index + 1;
    int rc;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, at);
    } else {
        switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt_, at, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt_, at, value.toDouble());
                break;
            default: {
                // Everything else goes in as its text, a QDate as 2024-03-01. The bytes die with
                // this block, so SQLITE_TRANSIENT has the engine copy them.
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text(stmt_, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
    }
    if (rc != SQLITE_OK) fail(rc);
}

// The file is at hand: a read waits for its step, and a write is made now, inside the transaction
// it was started in, its rows kept.
void SqliteStatement::start() {
    if (started_ || sqlite3_stmt_readonly(stmt_)) return;
    // The rows gather in a local because value() reads from started_ once that is set; until then
    // it reads the engine's current row.
    Started run;
    try {
        while (stepHere()) {
            QVariantList row;
            for (int c = 0; c < sqlite3_column_count(stmt_); ++c) row.append(value(c));
            run.rows.append(row);
        }
    } catch (const DatabaseError& e) {
        // A refusal is not thrown here but kept for step(), which throws it before handing out any
        // row.
        run.refused = e;
    }
    started_ = std::move(run);
}

bool SqliteStatement::step() {
    if (!started_) return stepHere();
    if (started_->refused) throw *started_->refused;
    // next ends up one past the row in hand, which value() allows for: with two rows it goes to 1,
    // then 2, and the third call returns false.
    return started_->next++ < started_->rows.size();
}

bool SqliteStatement::stepHere() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        // The error is built before the reset, while the connection still describes the failed
        // step.
        const DatabaseError error = refusal(handle_, rc);
        sqlite3_reset(stmt_);
        throw error;
    }
    // The engine's count stays from the last write on the connection, so a read would otherwise
    // report another statement's changes.
    changes_ = sqlite3_stmt_readonly(stmt_) ? 0 : sqlite3_changes64(handle_);
    return false;
}

QVariant SqliteStatement::value(int column) const {
    // Before the first step or past the last row the index is out of range, and QList::value then
    // gives an empty variant.
    if (started_) return started_->rows.value(started_->next - 1).value(column);
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(stmt_, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, column);
        case SQLITE_TEXT:
            // Another writer may have stored bytes that are no UTF-8: they stay bytes, as a blob does.
            return schema::textOrBytes(
                QByteArrayView(sqlite3_column_text(stmt_, column), sqlite3_column_bytes(stmt_, column)));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, column)),
                              sqlite3_column_bytes(stmt_, column));
        default:
            return {};
    }
}

void SqliteStatement::reset() {
    started_.reset();
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the bound values; clearing them makes a parameter left unbound in the
    // next run null, not a leftover.
    sqlite3_clear_bindings(stmt_);
}

}  // namespace kit::sqlite
