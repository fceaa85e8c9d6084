#pragma once

#include <memory>

#include "kit/store/Connection.h"
#include "kit/store/ResultTable.h"

namespace kit {

// One moment of a plan's rows kept by a read transaction held on a connection of its own for as
// long as it lives, which an engine whose reads stand beside its writers (a data file's journal)
// keeps at no cost to them. A table's rows come in the plan's order from the nearer end; a
// statement runs afresh, its result kept row by row in the order it was made, and made only as
// far as it has been read.
class HeldMoment : public KeptRows {
public:
    // Throws DatabaseError when the plan's table or statement cannot be read.
    HeldMoment(Connection& connection, const ReadPlan& plan);
    ~HeldMoment() override;

    int count() const override { return count_; }
    const QList<ColumnInfo>& columns() const override { return columns_; }
    QList<QVariantList> rows(int first, int n) override;
    bool makeMore(int n) override;

private:
    void openTable(const ReadPlan& plan);
    void prepareQuery(const ReadPlan& plan);
    void openQuery();
    void bindParameters(Statement& statement) const;
    std::unique_ptr<Statement> prepare(const QString& sql, Rows rows = Rows::Few);
    [[noreturn]] void fail(const QString& what) const;
    QVariantList rowOf(const Statement& stmt) const;
    QList<QVariantList> tableRows(int first, int n);
    QList<QVariantList> resultRows(int first, int n);
    void makeUpTo(int rows);

    Connection& connection_;
    QString describe_;
    QList<ColumnInfo> columns_;
    int count_ = 0;

    // A table: its rows in order from the front (kept open to read on) and from the back.
    std::unique_ptr<Statement> forward_;
    std::unique_ptr<Statement> backward_;
    int forwardNext_ = -1;  // the row the forward statement gives next; -1: not started

    // A statement: the run being made, and its result so far in a result table.
    std::unique_ptr<ResultTable> result_;
    QString select_;
    QVariantList parameters_;
    std::unique_ptr<Statement> making_;
    std::unique_ptr<Statement> store_;
    std::unique_ptr<Statement> readResult_;
    int made_ = 0;
};

}  // namespace kit
