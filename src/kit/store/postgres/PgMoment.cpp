#include "kit/store/postgres/PgMoment.h"

#include <libpq-fe.h>

#include <algorithm>

#include "kit/store/DatabaseError.h"
#include "kit/store/postgres/PgValues.h"
#include "kit/store/postgres/Placeholders.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

PgMoment::PgMoment(Session& session, const PlanStatement& statement, const QString& describe, int ahead)
    : session_(session), describe_(describe), columns_(statement.columns), cursor_(session.nextName().toUtf8()) {
    readingPlan(describe_, [&] {
        try {
            take(statement, ahead);
        } catch (...) {
            session_.rollback();
            throw;
        }
    });
}

void PgMoment::fail(const QString& what) const { throw DatabaseError(u"%1: %2"_s.arg(describe_, what)); }

// The statement only reads, however the clerk wrote it: its transaction is read-only. The first
// rows and the count come from the transaction's moment at once; its commit, which takes the rows
// into the held cursor, runs on the server while the clerk looks at them.
void PgMoment::take(const PlanStatement& statement, int ahead) {
    const QByteArray select = numberParameters(statement.select, session_.design()).sql;
    QList<QByteArray> values;
    for (const QVariant& v : statement.parameters) values.append(textOf(v));
    QList<const char*> pointers;
    for (const QByteArray& v : values) pointers.append(v.isNull() ? nullptr : v.constData());
    struct Query {
        QByteArray sql;
        bool bound;
    };
    QList<Query> queries = {{"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", false},
                            {"DECLARE " + cursor_ + " SCROLL CURSOR WITH HOLD FOR " + select, true},
                            {"SELECT count(*) FROM (\n" + select + "\n) AS kit_counted", true}};
    if (ahead > 0) queries.append({"FETCH FORWARD " + QByteArray::number(ahead) + " FROM " + cursor_, false});
    queries.append({"COMMIT", false});
    const int answered = int(queries.size()) - 1;
    std::vector<Result> results = session_.awaitFirst(
        [&](pg_conn* c) {
            int sent = 0;
            for (const Query& q : queries) {
                sent += PQsendQueryParams(c, q.sql.constData(), q.bound ? int(pointers.size()) : 0, nullptr,
                                          q.bound ? pointers.constData() : nullptr, nullptr, nullptr, 0);
                // The server holds its answers until the sync, after the commit has taken every row,
                // unless asked to send them on.
                if (sent == answered && !PQsendFlushRequest(c)) return 0;
            }
            return sent == int(queries.size()) ? sent : 0;
        },
        answered);
    if (int(results.size()) != answered) fail(u"сервер ответил не на все команды"_s);
    count_ = results[2].text(0, 0).toInt();
    if (ahead > 0) keepBlock(std::move(results.back()), 0);
}

void PgMoment::keepBlock(Result block, int first) {
    if (PQnfields(block.get()) != columns_.size()) fail(u"у результата не те поля, что у запроса"_s);
    if (types_.isEmpty())
        for (int c = 0; c < columns_.size(); ++c) types_.append(session_.baseType(PQftype(block.get(), c)));
    block_ = std::move(block);
    blockFirst_ = first;
}

void PgMoment::read(int first, int n) {
    const QList<QByteArray> sql = {"MOVE ABSOLUTE " + QByteArray::number(first) + " IN " + cursor_,
                                   "FETCH FORWARD " + QByteArray::number(n) + " FROM " + cursor_};
    Result block = session_.await([&](pg_conn* c) {
        int sent = 0;
        for (const QByteArray& s : sql)
            sent += PQsendQueryParams(c, s.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        return sent == int(sql.size()) ? sent : 0;
    });
    keepBlock(std::move(block), first);
}

// Rows that could not be taken stay so: every later read is refused as the first was.
QList<QVariantList> PgMoment::rows(int first, int n) {
    if (refused_) throw *refused_;
    try {
        return readRows(first, n);
    } catch (const DatabaseError& e) {
        refused_ = e;
        throw;
    }
}

QList<QVariantList> PgMoment::readRows(int first, int n) {
    return readingPlan(describe_, [&] {
        if (first < blockFirst_ || first + n > blockFirst_ + block_.rows()) {
            // A block on from the rows asked for, or back to them when they lie before the last.
            const int size = std::max(n, kBlock);
            read(first < blockFirst_ ? std::max(0, first + n - size) : first, size);
        }
        if (first < blockFirst_ || first + n > blockFirst_ + block_.rows())
            fail(u"прочитано записей меньше, чем насчитано"_s);
        QList<QVariantList> out;
        out.reserve(n);
        for (int r = first - blockFirst_; r < first - blockFirst_ + n; ++r) {
            QVariantList row;
            row.reserve(columns_.size());
            for (int c = 0; c < columns_.size(); ++c) row.append(valueOf(block_.get(), r, c, types_[c]));
            out.append(row);
        }
        return out;
    });
}

}  // namespace kit::postgres
