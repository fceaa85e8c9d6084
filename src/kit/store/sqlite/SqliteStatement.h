#pragma once

#include <optional>

#include "kit/store/DatabaseError.h"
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
    bool stepHere();

    sqlite3* handle_;
    sqlite3_stmt* stmt_ = nullptr;
    qint64 changes_ = 0;
    // A write started runs to its end at once; its rows wait here for step.
    struct Started {
        QList<QVariantList> rows;
        std::optional<DatabaseError> refused;
        int next = 0;
    };
    std::optional<Started> started_;
};

}  // namespace kit::sqlite
