#pragma once

#include "kit/store/Statement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kit::sqlite {

// A statement read straight from the engine's handle, without a copy of every row: the reads a
// grid makes many times a second.
class SqliteStatement : public Statement {
public:
    // Throws DatabaseError when the statement does not prepare.
    SqliteStatement(sqlite3* handle, const QString& sql);
    ~SqliteStatement() override;

    void bind(int index, const QVariant& value) override;
    void start() override;
    bool step() override;
    QVariant value(int column) const override;
    void reset() override;
    qint64 changes() const override { return changes_; }

private:
    [[noreturn]] void fail(int rc) const;

    sqlite3* handle_;
    sqlite3_stmt* stmt_ = nullptr;
    qint64 changes_ = 0;
    int started_ = 0;  // the first step's answer, taken by start and not yet by step
};

}  // namespace kit::sqlite
