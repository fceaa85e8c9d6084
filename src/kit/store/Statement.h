#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace kit {

class Database;

// A statement prepared once on a connection's engine handle and read straight from it, without the
// SQL module's copy of every row: the reads a grid makes many times a second.
class Statement {
public:
    // Throws DatabaseError about the table when the statement does not prepare.
    Statement(Database& db, const QString& sql, const QString& table);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 0; a value is bound as the type it holds.
    void bind(int index, const QVariant& value);
    // The next row; false at the end. Throws DatabaseError when the engine fails.
    bool step();
    QVariant value(int column) const;
    // Ready to bind and run again.
    void reset();

private:
    [[noreturn]] void fail() const;

    sqlite3* handle_;
    sqlite3_stmt* stmt_ = nullptr;
    QString table_;
};

}  // namespace kit
