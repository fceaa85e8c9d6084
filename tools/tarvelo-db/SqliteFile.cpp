/*
 * Wraps one SQLite connection for the tool: it opens the file, runs statements, hands rows out as
 * Qt values and collects what the integrity check finds. Failures of the engine's calls meet in
 * fail(), which reads the connection's last error and throws a kit::DatabaseError with a text for
 * the user. Since that error lives on the connection, fail() has to be called before another call
 * on it replaces the message. Statements are finalized on the way out of an exception too, because
 * an open one would keep the connection alive after it is closed.
 */
#include "SqliteFile.h"

#include <sqlite3.h>

#include <QFile>

#include "kit/store/DatabaseError.h"
#include "kit/store/sqlite/DataFile.h"
#include "kit/store/sqlite/SqliteErrors.h"

using namespace Qt::StringLiterals;

SqliteFile::SqliteFile(const QString& path, Access access) : path_(path) {
    if (access == Access::ReadOnly) {
        db_ = kit::sqlite::datafile::openForReading(path, kit::sqlite::datafile::Reading::AtLength);
    } else if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               nullptr) != SQLITE_OK) {
        // A constructor that throws gets no destructor call, so the handle is closed here. SQLite
        // usually leaves a handle even when opening fails, and fail() needs it for the message,
        // hence the close comes after; with no memory the handle is null and closing it does
        // nothing.
        try {
            fail();
        } catch (...) {
            sqlite3_close_v2(db_);
            throw;
        }
    }
    // A program's commit holds the file for a moment; wait for it as the program does.
    sqlite3_busy_timeout(db_, 5000);
    // A data file is read only through the connection: another descriptor's close would drop the
    // locks of the programs' connections in this process.
    if (access == Access::ReadOnly) {
        // As above, the destructor will not run if the header is refused, so the connection is
        // closed before the exception goes on.
        try {
            kit::sqlite::datafile::checkHeader(db_, path);
        } catch (...) {
            sqlite3_close_v2(db_);
            throw;
        }
    }
}

SqliteFile::~SqliteFile() { sqlite3_close_v2(db_); }

// A null handle means SQLite could not even allocate the connection, so it is reported as lack of
// memory without asking it anything. A full disk and an I/O error also carry a kit::Refusal, which
// lets a catcher tell them apart without reading the text.
void SqliteFile::fail() const {
    const QString engine = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : u"нет памяти"_s;
    switch (db_ ? sqlite3_errcode(db_) : SQLITE_NOMEM) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw kit::DatabaseError(u"База данных %1 занята другой программой. Попробуйте позже."_s.arg(path_));
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            throw kit::DatabaseError(u"Файл базы данных %1 повреждён (%2)."_s.arg(path_, engine));
        case SQLITE_FULL:
            throw kit::DatabaseError(u"Файл %1 не записан: нет места на диске"_s.arg(path_), kit::Refusal::DiskFull);
        case SQLITE_IOERR:
            throw kit::DatabaseError(u"Файл %1: %2"_s.arg(path_, kit::sqlite::systemCauseOf(db_, engine)),
                                     kit::Refusal::Io);
        default:
            throw kit::DatabaseError(u"База данных %1: ошибка SQLite: %2"_s.arg(path_, engine));
    }
}

void SqliteFile::exec(const QString& sql) {
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

void SqliteFile::each(const QString& sql, const std::function<void(const QVariantList&)>& row) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement in the text is compiled; several at once belong in exec().
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) fail();
    QVariantList values;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // One list serves all rows and is refilled each time, so a callback that wants to keep a
        // row must copy it, as rows() does.
        values.clear();
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // The type is asked before the value is fetched, since fetching may convert the value
            // and leave its type undefined. Text and blobs are taken with their byte length, so a
            // zero byte inside does not cut them short.
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    values.append(qlonglong(sqlite3_column_int64(stmt, i)));
                    break;
                case SQLITE_FLOAT:
                    values.append(sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_NULL:
                    values.append(QVariant());
                    break;
                case SQLITE_BLOB:
                    values.append(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                             sqlite3_column_bytes(stmt, i)));
                    break;
                default:
                    values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                                    sqlite3_column_bytes(stmt, i)));
            }
        }
        // The callback is the caller's code and may throw; the statement is finalized first, then
        // the exception goes on unchanged.
        try {
            row(values);
        } catch (...) {
            sqlite3_finalize(stmt);
            throw;
        }
    }
    // The statement's end hands its failure, if any, to the connection for fail() to read.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) fail();
}

QStringList SqliteFile::damage() {
    // With this on, integrity_check passes over CHECK constraints and reports only on the
    // structure. The setting stays with the connection after the call, so later writes through the
    // same object are not held to those constraints either.
    exec(u"PRAGMA ignore_check_constraints = ON"_s);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) fail();
    QStringList found;
    int rc;
    // One row may hold several lines under a heading: "*** in database main ***" followed by "Page
    // 5 is never used" adds only the second. A sound file gives the single row "ok", which leaves
    // the list empty. SQLite stops after 100 errors by default, so the list need not be complete.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
            if (line != u"ok"_s && !line.startsWith(u"*** in database"_s)) found.append(line);
    }
    // Damage the check stumbles over ends it with the engine's own word for it.
    if (rc != SQLITE_DONE) found.append(QString::fromUtf8(sqlite3_errmsg(db_)));
    sqlite3_finalize(stmt);
    return found;
}

QList<QVariantList> SqliteFile::rows(const QString& sql) {
    QList<QVariantList> result;
    each(sql, [&](const QVariantList& values) { result.append(values); });
    return result;
}
