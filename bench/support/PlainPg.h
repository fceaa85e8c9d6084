#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace bench {

// A result of the plain libpq references; cleared when it goes.
class PgResult {
public:
    explicit PgResult(pg_result* r = nullptr) : r_(r) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept : r_(std::exchange(other.r_, nullptr)) {}
    PgResult& operator=(PgResult&& other) noexcept;
    bool ok() const;  // a command done or rows
    int rows() const;
    int columns() const;
    const char* text(int row, int column) const;
    const char* name(int column) const;

private:
    pg_result* r_;
};

// A plain libpq connection of a reference, made at once: statements sent as texts, several in one
// pipeline. Throws std::runtime_error on any failure.
class PlainPg {
public:
    explicit PlainPg(const QString& uri);
    ~PlainPg();
    PlainPg(const PlainPg&) = delete;
    PlainPg& operator=(const PlainPg&) = delete;

    // The statements sent together: one round trip; each one's result, or the first `awaited`
    // ones', the answers of the rest taken before the next statement.
    std::vector<PgResult> together(const QList<QByteArray>& statements, int awaited = -1);
    PgResult run(const QByteArray& statement);

private:
    [[noreturn]] void fail(const QByteArray& what) const;
    PgResult next(const QByteArray& what);
    void takeOwed();
    pg_conn* c_;
    bool piped_ = false;  // a pipeline was sent whose end is not taken yet
    int owed_ = 0;        // its statements whose answers are not taken yet
};

}  // namespace bench
