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

PgStatement::PgStatement(Session& session, const QString& sql, Rows rows)
    : session_(session), inBlocks_(rows == Rows::Many) {
    const Numbered numbered = numberParameters(sql, session.design());
    sql_ = numbered.sql;
    parameters_ = numbered.parameters;
    values_.resize(parameters_);
    prepare();
}

PgStatement::~PgStatement() {
    try {
        reset();
    } catch (const DatabaseError&) {
        // The session went; so did the cursor.
    }
}

// A statement read through a cursor is checked by an unnamed preparation; the cursor itself is
// declared over its text.
void PgStatement::prepare() {
    name_ = inBlocks_ ? QString() : session_.nextName();
    const QByteArray name = name_.toUtf8();
    session_.await([&](pg_conn* c) { return PQsendPrepare(c, name.constData(), sql_.constData(), 0, nullptr); });
    generation_ = session_.generation();
}

void PgStatement::bind(int index, const QVariant& value) {
    if (index < 0 || index >= parameters_)
        throw DatabaseError::refused(Refusal::Engine, u"у запроса нет параметра №%1"_s.arg(index + 1));
    values_[index] = textOf(value);
}

// A statement prepared in a session that was lost since is prepared again in the flight that runs
// it, under a name of its own: the new session never knew the old one.
void PgStatement::run() {
    session_.ready();
    QList<const char*> pointers;
    for (const QByteArray& v : values_) pointers.append(v.isNull() ? nullptr : v.constData());
    const int n = int(pointers.size());
    if (inBlocks_ && session_.inTransaction()) {
        cursor_ = session_.nextName();
        const QByteArray declare = "DECLARE " + cursor_.toUtf8() + " NO SCROLL CURSOR FOR " + sql_;
        session_.await([&](pg_conn* c) {
            return PQsendQueryParams(c, declare.constData(), n, nullptr, pointers.constData(), nullptr, nullptr, 0);
        });
        cursorTransaction_ = session_.transactions();
        cursorDone_ = false;
        fetch();
        return;
    }
    const bool again = !inBlocks_ && session_.generation() != generation_;
    if (again) name_ = session_.nextName();
    const QByteArray name = name_.toUtf8();
    result_ = session_.await([&](pg_conn* c) {
        if (inBlocks_)
            return PQsendQueryParams(c, sql_.constData(), n, nullptr, pointers.constData(), nullptr, nullptr, 0);
        const int prepared = again ? PQsendPrepare(c, name.constData(), sql_.constData(), 0, nullptr) : 0;
        if (again && !prepared) return 0;
        const int ran = PQsendQueryPrepared(c, name.constData(), n, pointers.constData(), nullptr, nullptr, 0);
        return ran ? prepared + ran : 0;
    });
    if (again) generation_ = session_.generation();
    const QByteArray command = PQcmdStatus(result_.get());
    changes_ = command.startsWith("INSERT") || command.startsWith("UPDATE") || command.startsWith("DELETE")
                   ? QByteArray(PQcmdTuples(result_.get())).toLongLong()
                   : 0;
    readTypes();
}

void PgStatement::fetch() {
    result_ = session_.run(u"FETCH FORWARD %1 FROM %2"_s.arg(kBlock).arg(cursor_));
    row_ = -1;
    if (result_.rows() < kBlock) cursorDone_ = true;
    readTypes();
}

// The columns' types, from the first result of a run.
void PgStatement::readTypes() {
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
    const QString cursor = std::exchange(cursor_, QString());
    // A cursor goes with its transaction; one still open is closed.
    if (session_.inTransaction() && !session_.transactionLost() && session_.transactions() == cursorTransaction_)
        session_.run(u"CLOSE %1"_s.arg(cursor));
}

void PgStatement::reset() {
    ran_ = false;
    row_ = -1;
    result_ = Result();
    types_.clear();
    values_.fill(QByteArray());
    closeCursor();
}

}  // namespace kit::postgres
