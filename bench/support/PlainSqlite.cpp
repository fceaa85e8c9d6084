/*
 * Holds one SQLite connection from constructor to destructor and turns failed calls into a
 * std::runtime_error through fail(). Statements from prepare() belong to the caller, who must
 * finalize them before the connection closes. A statement given to readAll() can be run again
 * without a new prepare.
 */
#include "PlainSqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

PlainSqlite::PlainSqlite(const QByteArray& path, Mode mode) {
    // Neither mode includes SQLITE_OPEN_CREATE, so a missing file is an error rather than a new
    // empty database.
    const int flags = mode == Mode::Write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.constData(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, and its message must be copied before the
        // close frees it.
        const std::string text = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + text);
    }
    if (mode == Mode::Write) {
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
    }
}

PlainSqlite::~PlainSqlite() { sqlite3_close(db_); }

void PlainSqlite::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
}

sqlite3_stmt* PlainSqlite::prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) fail(sql);
    return s;
}

long long PlainSqlite::scalar(const char* sql) {
    sqlite3_stmt* s = prepare(sql);
    if (sqlite3_step(s) != SQLITE_ROW) fail(sql);
    const long long n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}

int PlainSqlite::readAll(sqlite3_stmt* s) {
    int rows = 0;
    // The count rises after a row has been read: two SQLITE_ROW results and then SQLITE_DONE
    // return 2.
    for (int rc; (rc = sqlite3_step(s)) != SQLITE_DONE; ++rows) {
        if (rc != SQLITE_ROW) fail("step");
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    sink_ += double(sqlite3_column_int64(s, c));
                    break;
                case SQLITE_FLOAT:
                    sink_ += sqlite3_column_double(s, c);
                    break;
                case SQLITE_TEXT:
                    text_.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
                    break;
                default:
                    break;
            }
        }
    }
    sqlite3_reset(s);
    return rows;
}

void PlainSqlite::fail(const char* what) {
    // The message describes the connection's latest failed call, so this must run before db_ is
    // used again.
    throw std::runtime_error(std::string("reference ") + what + ": " + sqlite3_errmsg(db_));
}

}  // namespace bench
