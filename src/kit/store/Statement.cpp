/*
 * Wraps one SQLite prepared statement: compiled on construction, then bound, stepped, read and
 * reset as often as needed. Failures go through fail(), which passes the engine's message and code
 * to Database::fail() with the table's name.
 */
#include "kit/store/Statement.h"

#include <sqlite3.h>

#include <QSqlError>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace kit {

// When preparing fails SQLite leaves stmt_ null, so nothing leaks although the destructor does not
// run after a throwing constructor.
Statement::Statement(Database& db, const QString& sql, const QString& table) : handle_(db.handle()), table_(table) {
    if (!handle_) throw DatabaseError(u"Таблица %1: нет соединения с базой данных"_s.arg(table));
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &stmt_, nullptr) != SQLITE_OK) fail();
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// The connection remembers its latest error, so this must be called before any other call on the
// handle.
void Statement::fail() const {
    Database::fail(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle_)), QSqlError::StatementError,
                             QString::number(sqlite3_extended_errcode(handle_))),
                   table_);
}

void Statement::bind(int index, const QVariant& value) {
    const int at = index + 1;
    int rc;
    // Tested before the type, because a null variant can still carry one, such as int, and would
    // be bound as 0.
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
            // Everything else goes as text, a QDate in its ISO form. SQLITE_TRANSIENT makes SQLite
            // copy the bytes, which die with this block.
            default: {
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text(stmt_, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
    }
    if (rc != SQLITE_OK) fail();
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail();
}

// Follows the type of the value in this row, not the column's declared one. Text and blobs are
// copied, as SQLite's pointers last only until the next step or reset.
QVariant Statement::value(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(stmt_, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, column);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
                                     sqlite3_column_bytes(stmt_, column));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, column)),
                              sqlite3_column_bytes(stmt_, column));
        default:
            return {};
    }
}

// sqlite3_reset() repeats the last step's error, which step() has already raised, so its result is
// not looked at. It keeps old bindings, hence the separate clearing to NULL.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

}  // namespace kit
