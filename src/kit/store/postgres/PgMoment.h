#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

#include "kit/store/Connection.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/PlanStatement.h"
#include "kit/store/postgres/PgSession.h"

namespace kit::postgres {

// One moment of a plan's rows kept by the server in a cursor of the session's held past the read
// transaction that made it (WITH HOLD). One round trip brings the count and the first rows asked
// for, read in that transaction; its commit, which takes the rows into the cursor, goes with them
// and runs on the server while the clerk looks at the first. Nothing stays open then but the rows
// themselves, so no transaction holds back other clerks' cleaning up or is ended as idle. The rows
// are read a block of thousands at a time; they go with the session.
class PgMoment : public KeptRows {
public:
    // Throws DatabaseError, naming what the plan reads, when the statement cannot be run.
    PgMoment(Session& session, const PlanStatement& statement, const QString& describe, int ahead);

    int count() const override { return count_; }
    const QList<ColumnInfo>& columns() const override { return columns_; }
    QList<QVariantList> rows(int first, int n) override;
    bool makeMore(int) override { return false; }

    static constexpr int kBlock = 4096;  // rows read at a time after the first

private:
    void take(const PlanStatement& statement, int ahead);
    void keepBlock(Result block, int first);
    void read(int first, int n);
    QList<QVariantList> readRows(int first, int n);
    [[noreturn]] void fail(const QString& what) const;

    Session& session_;
    QString describe_;
    QList<ColumnInfo> columns_;
    QByteArray cursor_;
    int count_ = 0;
    Result block_;  // the rows read last, from blockFirst_ on
    int blockFirst_ = 0;
    QList<unsigned> types_;  // the base type of each column
    std::optional<DatabaseError> refused_;
};

}  // namespace kit::postgres
