/*
 * Carries one SQL text through binding, running and reading, over a Session it borrows and must
 * not outlive. The first step runs the statement; start may send it earlier, so that its answer
 * shares a round trip with others. Many rows inside a transaction come through a server cursor in
 * blocks, and everything else arrives as one whole result. Both ways fill the same result and row
 * position, so step and value read them alike. After reset the statement can be bound and run
 * again.
 */
#include "kit/store/postgres/PgStatement.h"

#include <libpq-fe.h>

#include "kit/store/DatabaseError.h"
#include "kit/store/postgres/PgErrors.h"
#include "kit/store/postgres/PgValues.h"
#include "kit/store/postgres/Placeholders.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

constexpr int kBlock = 512;  // rows fetched at a time from a cursor

}  // namespace

// The text is rewritten once, here, to numbered parameters. Each value starts as a null
// QByteArray, so a parameter never bound is sent as an SQL null.
PgStatement::PgStatement(Session& session, const QString& sql, Rows rows)
    : session_(session), inBlocks_(rows == Rows::Many) {
    const Numbered numbered = numberParameters(sql, session.design());
    sql_ = numbered.sql;
    parameters_ = numbered.parameters;
    values_.resize(parameters_);
}

PgStatement::~PgStatement() {
    try {
        reset();
    } catch (const DatabaseError&) {
        // The session went; so did the cursor.
    }
}

// Indexes count from 0 while the refusal names them from 1: with two parameters, index 2 is
// refused as №3.
void PgStatement::bind(int index, const QVariant& value) {
    if (index < 0 || index >= parameters_)
        throw DatabaseError::refused(Refusal::Engine, u"у запроса нет параметра №%1"_s.arg(index + 1));
    values_[index] = textOf(value);
}

// Rows read a block at a time come through a cursor declared over the statement's text, inside the
// caller's transaction; outside one they come at once.
void PgStatement::run() {
    if (inBlocks_ && session_.inTransaction()) {
        session_.ready();
        QList<const char*> pointers;
        // These pointers borrow the buffers of values_, which stay untouched because await returns
        // only once the answer is in. A null pointer is how libpq is told of an SQL null.
        for (const QByteArray& v : values_) pointers.append(v.isNull() ? nullptr : v.constData());
        cursor_ = session_.nextName();
        const QByteArray declare = "DECLARE " + cursor_.toUtf8() + " NO SCROLL CURSOR FOR " + sql_;
        session_.await([&](pg_conn* c) {
            return PQsendQueryParams(c, declare.constData(), int(pointers.size()), nullptr, pointers.constData(),
                                     nullptr, nullptr, 0);
        });
        // Remembered so that closeCursor can tell this transaction from a later one, in which the
        // cursor no longer exists.
        cursorTransaction_ = session_.transactions();
        cursorDone_ = false;
        fetch();
        return;
    }
    if (!pending_) start();
    // pending_ is emptied before the answer is taken, so a refusal thrown by take leaves no
    // used-up run behind; the temporary keeps the Pending alive until take returns.
    took(session_.take(*std::exchange(pending_, nullptr)));
}

// Sent as it is for rows taken at once, prepared under its text's name otherwise.
void PgStatement::start() {
    // A second start does nothing, and a run that will need a cursor is left to the first step.
    if (pending_ || (inBlocks_ && session_.inTransaction())) return;
    if (inBlocks_) {
        // The session calls the lambda when the flight goes, perhaps after this statement was
        // bound anew or reset, so it owns copies instead of reading the members.
        const QList<QByteArray> values = values_;
        const QByteArray sql = sql_;
        pending_ = session_.queue([sql, values](pg_conn* c) {
            QList<const char*> pointers;
            for (const QByteArray& v : values) pointers.append(v.isNull() ? nullptr : v.constData());
            return PQsendQueryParams(c, sql.constData(), int(pointers.size()), nullptr, pointers.constData(), nullptr,
                                     nullptr, 0);
        });
        return;
    }
    pending_ = session_.queueStatement(sql_, values_);
}

// A preparation sent in the same flight puts its result first, so the statement's own is the last.
// The count comes from the command tag: "UPDATE 3" gives 3, a SELECT gives 0.
void PgStatement::took(std::vector<Result> results) {
    result_ = results.empty() ? Result() : std::move(results.back());
    const QByteArray command = PQcmdStatus(result_.get());
    changes_ = command.startsWith("INSERT") || command.startsWith("UPDATE") || command.startsWith("DELETE")
                   ? QByteArray(PQcmdTuples(result_.get())).toLongLong()
                   : 0;
    readTypes();
}

void PgStatement::fetch() {
    result_ = session_.run(u"FETCH FORWARD %1 FROM %2"_s.arg(kBlock).arg(cursor_));
    row_ = -1;
    // A short block proves the end and saves a round trip. With 1024 rows both blocks are full,
    // and only a third, empty fetch shows the end.
    if (result_.rows() < kBlock) cursorDone_ = true;
    readTypes();
}

// The columns' types, from the first result of a run.
void PgStatement::readTypes() {
    // Later blocks of a cursor have the same columns, so the types are looked up once a run; reset
    // clears them for the next.
    if (!types_.isEmpty()) return;
    for (int c = 0; c < PQnfields(result_.get()); ++c) types_.append(session_.baseType(PQftype(result_.get(), c)));
}

bool PgStatement::step() {
    if (!ran_) {
        ran_ = true;
        row_ = -1;
        run();
    }
    if (row_ + 1 < result_.rows()) {
        ++row_;
        return true;
    }
    if (cursor_.isEmpty() || cursorDone_) return false;
    fetch();
    if (result_.rows() == 0) return false;
    row_ = 0;
    return true;
}

QVariant PgStatement::value(int column) const {
    return column < types_.size() ? valueOf(result_.get(), row_, column, types_[column]) : QVariant();
}

void PgStatement::closeCursor() {
    if (cursor_.isEmpty()) return;
    // The name is given up first, so a CLOSE that throws is not tried again by the next reset or
    // the destructor.
    const QString cursor = std::exchange(cursor_, QString());
    // A cursor goes with its transaction; one still open is closed.
    if (session_.inTransaction() && !session_.transactionLost() && session_.transactions() == cursorTransaction_)
        session_.run(u"CLOSE %1"_s.arg(cursor));
}

void PgStatement::reset() {
    // Dropping the pending run does not recall it: the session's queue holds its own share, and
    // the answer is simply not read here.
    pending_.reset();
    ran_ = false;
    row_ = -1;
    result_ = Result();
    types_.clear();
    values_.fill(QByteArray());
    // Last, because it may throw: by now the rest of the statement is already fresh.
    closeCursor();
}

}  // namespace kit::postgres
