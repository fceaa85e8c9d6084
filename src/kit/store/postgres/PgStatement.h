#pragma once

#include <QByteArray>
#include <QList>

#include "kit/store/Connection.h"
#include "kit/store/Statement.h"
#include "kit/store/postgres/PgSession.h"

namespace kit::postgres {

// A statement run with its values as texts, prepared on the server with its first execution under
// the name its session keeps for its text. One whose rows are many is read through a cursor a block
// at a time, inside the caller's transaction.
class PgStatement : public Statement {
public:
    PgStatement(Session& session, const QString& sql, Rows rows);
    ~PgStatement() override;

    void bind(int index, const QVariant& value) override;
    void start() override;
    bool step() override;
    QVariant value(int column) const override;
    void reset() override;
    qint64 changes() const override { return changes_; }

private:
    void run();
    void took(std::vector<Result> results);
    void fetch();
    void readTypes();
    void closeCursor();

    Session& session_;
    QByteArray sql_;
    int parameters_ = 0;
    bool inBlocks_;
    QList<QByteArray> values_;
    std::shared_ptr<Session::Pending> pending_;  // the run started, its answer not taken yet
    Result result_;
    QList<unsigned> types_;  // the base type of each column of the result
    int row_ = -1;
    bool ran_ = false;
    QString cursor_;  // open while its rows are read
    int cursorTransaction_ = 0;
    bool cursorDone_ = false;
    qint64 changes_ = 0;
};

}  // namespace kit::postgres
