#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

struct sqlite3;

// A connection of the tool's own through the engine's C interface, for what only SQLite can do:
// copy a file while others write it and check its structure. A data file is opened read-only
// (where its folder cannot be written, read as it lies), and only ever through the engine, so that
// the locks of programs writing it are never touched.
class SqliteFile {
public:
    enum class Access { ReadOnly, ReadWrite };  // a file opened to write is made when missing
    // Throws kit::DatabaseError, saying why, when the file does not open.
    SqliteFile(const QString& path, Access access);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    sqlite3* handle() const { return db_; }

    // Runs statements that return nothing. Throws kit::DatabaseError with the engine's text.
    void exec(const QString& sql);
    // Each row of a statement in turn, values as the engine holds them (integer, real, text, blob as bytes, null).
    void each(const QString& sql, const std::function<void(const QVariantList&)>& row);
    // Every row at once, for statements that return a few.
    QList<QVariantList> rows(const QString& sql);
    // What the engine's integrity check finds wrong with the file's pages and indexes, line by line;
    // empty when they are sound. The field rules are left to the tool's own checks, which name the
    // records, and a file that breaks them still has a sound structure.
    QStringList damage();
    // The engine's text of its last failure, with the file it is about.
    [[noreturn]] void fail() const;

private:
    QString path_;
    sqlite3* db_ = nullptr;
};
