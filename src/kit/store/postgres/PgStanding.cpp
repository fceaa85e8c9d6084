/*
 * Opens a connection of its own, asks the server in one query whether it is replaying another's
 * log and how far behind it is, and packs the answer into a Standing. No Session is involved, so
 * nothing queued or under way in one is touched.
 */
#include "kit/store/postgres/PgStanding.h"

#include <libpq-fe.h>

#include <memory>

#include "kit/store/DatabaseError.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/postgres/PgConnect.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

// Functions every role may call; a primary answers nulls to the replay's.
constexpr char kStanding[] =
    "SELECT pg_is_in_recovery(), coalesce(pg_wal_lsn_diff(pg_last_wal_receive_lsn(), pg_last_wal_replay_lsn()), 0), "
    "extract(epoch FROM now() - pg_last_xact_replay_timestamp())";

}  // namespace

Standing standingOf(const QString& uri, const QString& applicationName) {
    // Both handles free themselves on every way out, the throw below included. The result is
    // declared second and so is cleared before its connection is finished.
    const std::unique_ptr<pg_conn, void (*)(pg_conn*)> connection(openSession(uri, applicationName).connection,
                                                                  PQfinish);
    const std::unique_ptr<pg_result, void (*)(pg_result*)> result(PQexec(connection.get(), kStanding), PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
        throw DatabaseError(u"Сервер базы данных %1 не сказал, основной он или резервный: %2"_s.arg(
                                shownAddress(uri), QString::fromUtf8(PQerrorMessage(connection.get())).trimmed()),
                            Refusal::Engine);
    Standing standing;
    standing.host = hostOf(connection.get());
    standing.standby = qstrcmp(PQgetvalue(result.get(), 0, 0), "t") == 0;
    standing.unreplayedBytes = QByteArray(PQgetvalue(result.get(), 0, 1)).toLongLong();
    // On a primary this column is null and the optional stays empty; the byte count needs no such
    // test, since the query coalesces it to 0.
    if (!PQgetisnull(result.get(), 0, 2)) standing.replayedSecondsAgo = QByteArray(PQgetvalue(result.get(), 0, 2)).toDouble();
    return standing;
}

}  // namespace kit::postgres
