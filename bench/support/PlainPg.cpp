/*
 * Sends SQL texts over one blocking libpq connection and returns results that own their PGresult.
 * together() may return while some answers are still to be read, counting them in owed_, so both
 * it and run() begin with takeOwed(), which reads them and leaves pipeline mode. A failed status
 * ends in fail(), which throws with the connection's error text.
 */
#include "support/PlainPg.h"

#include <libpq-fe.h>

#include <stdexcept>
#include <string>

namespace bench {

PgResult::~PgResult() { PQclear(r_); }

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        PQclear(r_);
        r_ = std::exchange(other.r_, nullptr);
    }
    return *this;
}

int PgResult::rows() const { return PQntuples(r_); }

int PgResult::columns() const { return PQnfields(r_); }

const char* PgResult::text(int row, int column) const { return PQgetvalue(r_, row, column); }

// A null result, which PQgetResult gives when nothing is left to read, counts as a failure.
bool PgResult::ok() const {
    const ExecStatusType status = PQresultStatus(r_);
    return r_ && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
}

const char* PgResult::name(int column) const { return PQfname(r_, column); }

PlainPg::PlainPg(const QString& uri) : c_(PQconnectdb(uri.toUtf8().constData())) {
    if (PQstatus(c_) != CONNECTION_OK) fail("connect");
}

PlainPg::~PlainPg() { PQfinish(c_); }

void PlainPg::fail(const QByteArray& what) const {
    throw std::runtime_error("reference: " + what.toStdString() + ": " + PQerrorMessage(c_));
}

// A statement's result, and the empty one that ends its results.
PgResult PlainPg::next(const QByteArray& what) {
    PgResult r(PQgetResult(c_));
    if (!r.ok()) fail(what);
    while (PGresult* end = PQgetResult(c_)) PQclear(end);
    return r;
}

// The rest of the last pipeline: the answers not taken yet, and its sync.
void PlainPg::takeOwed() {
    if (!piped_) return;
    piped_ = false;
    for (; owed_ > 0; --owed_) next("an answer owed");
    // The sync has a result of its own after the last statement's, and libpq refuses to leave
    // pipeline mode until it is read.
    PGresult* sync = PQgetResult(c_);
    const bool synced = PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    if (!synced || !PQexitPipelineMode(c_)) fail("sync");
}

std::vector<PgResult> PlainPg::together(const QList<QByteArray>& statements, int awaited) {
    takeOwed();
    if (!PQenterPipelineMode(c_)) fail("pipeline");
    const int now = awaited < 0 ? int(statements.size()) : awaited;
    for (int i = 0; i < statements.size(); ++i) {
        if (!PQsendQueryParams(c_, statements[i].constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            fail(statements[i]);
        // The server sends its answers so far, which it would otherwise hold until the sync.
        if (i + 1 == now && now < statements.size() && !PQsendFlushRequest(c_)) fail("flush");
    }
    if (!PQpipelineSync(c_)) fail("sync");
    std::vector<PgResult> out;
    for (int i = 0; i < now; ++i) out.push_back(next(statements[i]));
    // With five statements and four awaited, the flush request follows the fourth and owed_
    // becomes 1; with awaited at -1 it becomes 0 and the pipeline is closed here.
    owed_ = int(statements.size()) - now;
    piped_ = true;
    if (owed_ == 0) takeOwed();
    return out;
}

PgResult PlainPg::run(const QByteArray& statement) {
    takeOwed();
    PgResult r(PQexec(c_, statement.constData()));
    if (!r.ok()) fail(statement);
    return r;
}

}  // namespace bench
