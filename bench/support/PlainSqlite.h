#pragma once

#include <QByteArray>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

// What the figures stand beside: the SQLite C API straight, with no layer of ours between.
class PlainSqlite {
public:
    enum class Mode { Read, Write };
    // Write opens as the program does: write-ahead log, every commit synced.
    PlainSqlite(const QByteArray& path, Mode mode);
    ~PlainSqlite();
    PlainSqlite(const PlainSqlite&) = delete;
    PlainSqlite& operator=(const PlainSqlite&) = delete;

    void exec(const char* sql);
    sqlite3_stmt* prepare(const char* sql);
    long long scalar(const char* sql);
    // Steps a prepared statement to its end, copying every value out as a program would, and
    // resets it; returns the rows read.
    int readAll(sqlite3_stmt* s);
    [[noreturn]] void fail(const char* what);

private:
    sqlite3* db_ = nullptr;
    double sink_ = 0;
    std::string text_;
};

}  // namespace bench
