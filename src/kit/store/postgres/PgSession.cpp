#include "kit/store/postgres/PgSession.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "kit/store/DatabaseError.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/postgres/PgErrors.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

// An option as the failed session had it, from the address, the service file, the environment or
// the library's default.
QString optionOf(pg_conn* connection, const char* keyword) {
    QString value;
    PQconninfoOption* options = PQconninfo(connection);
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, keyword) == 0 && o->val) value = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return value;
}

// Whether the server answers the address with some of its parameters in place of the address's own.
bool answers(const QString& uri, const QList<std::pair<QByteArray, QByteArray>>& instead = {}) {
    const ConnectParameters parameters(uri, QString(), instead);
    return PQpingParams(parameters.keywords(), parameters.values(), 1) != PQPING_NO_RESPONSE;
}

// A server that answers without encryption but not as the address asks failed at the encryption: the
// server has none, or its certificate is not signed by a root the address trusts, or it names
// another host. Each is asked of the server in turn, since the library's words follow the locale.
[[noreturn]] void refuseEncryption(pg_conn* connection, const QString& uri, const QString& place) {
    const QString mode = optionOf(connection, "sslmode");
    QString root = optionOf(connection, "sslrootcert");
    if (root.isEmpty()) root = QDir::home().filePath(u".postgresql/root.crt"_s);
    const QString host = optionOf(connection, "host");
    PQfinish(connection);
    // No file can stand under /dev/null: with no root to check against, the library only encrypts.
    if (!answers(uri, {{"sslmode", "require"}, {"sslrootcert", "/dev/null/none"}}))
        throw DatabaseError(
            u"Сервер базы данных %1 не поддерживает шифрованное соединение (TLS), а адрес его "
            u"требует (sslmode=%2)."_s.arg(place, mode),
            Refusal::Io);
    if (mode == u"verify-ca"_s || mode == u"verify-full"_s) {
        if (!QFileInfo::exists(root))
            throw DatabaseError(
                u"Сервер базы данных %1 не принят: нет файла корневых сертификатов %2 (sslrootcert), "
                u"которым проверяется его сертификат."_s.arg(place, root),
                Refusal::Io);
        if (!answers(uri, {{"sslmode", "verify-ca"}}))
            throw DatabaseError(
                u"Сервер базы данных %1 не принят: его сертификат не подписан ни одним из корневых "
                u"сертификатов файла %2 (sslrootcert)."_s.arg(place, root),
                Refusal::Io);
        if (mode == u"verify-full"_s)
            throw DatabaseError(
                u"Сервер базы данных %1 не принят: его сертификат выдан не на имя %2, которым его "
                u"называет адрес (sslmode=verify-full)."_s.arg(place, host),
                Refusal::Io);
    }
    throw DatabaseError(u"Сервер базы данных %1 не принял шифрованное соединение (sslmode=%2)."_s.arg(place, mode),
                        Refusal::Io);
}

// Why a session could not be made, in the clerk's words.
[[noreturn]] void refuseConnection(pg_conn* connection, const QString& uri) {
    const QString place = shownAddress(uri);
    if (!answers(uri)) {
        if (answers(uri, {{"sslmode", "disable"}})) refuseEncryption(connection, uri, place);
        const QString why = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        PQfinish(connection);
        throw DatabaseError(u"Сервер базы данных %1 недоступен: %2"_s.arg(place, why), Refusal::Io);
    }
    const QString why = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    const bool needsPassword = PQconnectionNeedsPassword(connection);
    PQfinish(connection);
    if (needsPassword)
        throw DatabaseError(
            u"Сервер базы данных %1 не принял вход: нужен пароль. Пароль не хранится в настройке "
            u"программы: укажите его в файле ~/.pgpass (или в файле, который называет PGPASSFILE)."_s.arg(place),
            Refusal::ReadOnly);
    // A role that does not exist is said in the same words as a database that does not.
    static const QRegularExpression databaseMissing(
        u"(database|база данных) \"[^\"]*\" (does not exist|не существует)"_s);
    if (databaseMissing.match(why).hasMatch())
        throw DatabaseError(u"На сервере нет базы данных %1: %2"_s.arg(place, why), Refusal::MissingTable);
    throw DatabaseError(u"Сервер базы данных %1 не принял вход: %2"_s.arg(place, why), Refusal::ReadOnly);
}

}  // namespace

Result::~Result() { PQclear(result_); }

Result& Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

int Result::rows() const { return result_ ? PQntuples(result_) : 0; }

QString Result::text(int row, int column) const { return QString::fromUtf8(PQgetvalue(result_, row, column)); }

bool Result::isNull(int row, int column) const { return PQgetisnull(result_, row, column); }

Session::Session(const QString& uri, const EngineSetup& setup) : uri_(uri), design_(setup.tables) {
    // What the library cannot read it says with the address's text, passwords and all.
    if (!decodeAddress(uri))
        throw DatabaseError(
            u"Адрес сервера базы данных %1 не читается: он не записан так, как его читает клиентская "
            u"библиотека PostgreSQL (postgresql://пользователь@сервер/база?параметр=значение)."_s.arg(
                shownAddress(uri)));
    const ConnectParameters parameters(uri, setup.applicationName);
    connection_ = PQconnectdbParams(parameters.keywords(), parameters.values(), 1);
    if (PQstatus(connection_) != CONNECTION_OK) refuseConnection(std::exchange(connection_, nullptr), uri);
    // The server's notices ("does not exist, skipping") are remarks, not messages for the clerk,
    // which libpq would print on standard error; what went wrong comes as an error result.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
    begin();
}

Session::~Session() { PQfinish(connection_); }

// What every session takes: texts in UTF-8, days as ISO texts, a bounded wait for another clerk's
// lock, and the announcements of changes.
void Session::begin() {
    run(u"SET client_encoding = 'UTF8'; SET datestyle = 'ISO, YMD'; SET extra_float_digits = 1; "
        u"SET lock_timeout = '5s'; LISTEN kit_changes"_s);
}

pg_conn* Session::handle() {
    if (PQstatus(connection_) == CONNECTION_OK) return connection_;
    commitSent_ = false;
    PQreset(connection_);
    if (PQstatus(connection_) != CONNECTION_OK)
        throw DatabaseError::refused(Refusal::Io, u"связь с сервером потеряна"_s);
    ++generation_;
    missedAnnouncements_ = true;
    begin();
    return connection_;
}

bool Session::inTransaction() const {
    if (!begin_.isEmpty()) return true;
    if (commitSent_ || PQstatus(connection_) != CONNECTION_OK) return false;
    const PGTransactionStatusType status = PQtransactionStatus(connection_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

// While a statement runs the caller's hook is asked now and then; when it says stop, the server is
// asked to cancel, and the statement fails.
void Session::waitForResult(pg_conn* connection) {
    bool cancelled = false;
    while (PQisBusy(connection)) {
        pollfd socket{PQsocket(connection), POLLIN, 0};
        ::poll(&socket, 1, 20);
        if (!PQconsumeInput(connection)) return;
        if (!cancelled && !keepGoing_()) {
            cancelled = true;
            if (PGcancel* cancel = PQgetCancel(connection)) {
                char error[256];
                PQcancel(cancel, error, sizeof error);
                PQfreeCancel(cancel);
            }
        }
    }
}

void Session::beginWithNext(const QByteArray& begin) {
    ++transactions_;
    begin_ = begin;
}

// A transaction whose begin was not sent yet has nothing to commit.
void Session::commitUnawaited() {
    if (dropUnsentBegin()) return;
    pg_conn* connection = handle();
    takeCommitAnswer(connection);
    // Should it not go, the session is lost, and the transaction with it.
    commitSent_ = PQsendQuery(connection, "COMMIT");
}

// A read's commit does not fail but with the session, which the next statement finds lost.
void Session::takeCommitAnswer(pg_conn* connection) {
    if (!std::exchange(commitSent_, false)) return;
    while (PGresult* r = PQgetResult(connection)) PQclear(r);
}

Result Session::await(const std::function<int(pg_conn*)>& send, Protocol protocol, std::vector<Result>* all) {
    pg_conn* connection = handle();
    takeCommitAnswer(connection);
    if (!begin_.isEmpty() && protocol == Protocol::Simple) {
        const QByteArray begin = std::exchange(begin_, QByteArray());
        if (!PQsendQuery(connection, begin.constData())) throw refusal(design_, connection, nullptr);
        collect(connection, false);
    }
    if (begin_.isEmpty()) {
        if (!send(connection)) throw refusal(design_, connection, nullptr);
        return collect(connection, false, all);
    }
    const QByteArray begin = std::exchange(begin_, QByteArray());
    const bool sent = PQenterPipelineMode(connection) &&
                      PQsendQueryParams(connection, begin.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) &&
                      send(connection) && PQpipelineSync(connection);
    if (!sent) {
        PQexitPipelineMode(connection);
        throw refusal(design_, connection, nullptr);
    }
    return collect(connection, true, all);
}

Result Session::collect(pg_conn* connection, bool pipeline, std::vector<Result>* all) {
    Result last, failed;
    for (;;) {
        if (keepGoing_) waitForResult(connection);
        PGresult* r = PQgetResult(connection);
        if (!r) {
            if (pipeline && PQstatus(connection) == CONNECTION_OK) continue;  // the end of one statement's
            break;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_PIPELINE_ABORTED) {
            if (!failed.get())
                failed = Result(r);
            else
                PQclear(r);
            continue;
        }
        if (all)
            all->emplace_back(r);
        else
            last = Result(r);
    }
    if (pipeline) PQexitPipelineMode(connection);
    if (failed.get() || PQstatus(connection) != CONNECTION_OK) throw refusal(design_, connection, failed.get());
    return last;
}

Result Session::run(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    return await([&](pg_conn* c) { return PQsendQuery(c, text.constData()); }, Protocol::Simple);
}

std::vector<Result> Session::runAll(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    std::vector<Result> all;
    await([&](pg_conn* c) { return PQsendQuery(c, text.constData()); }, Protocol::Simple, &all);
    return all;
}

Result Session::run(const QByteArray& sql, const QList<QByteArray>& values) {
    QList<const char*> pointers;
    for (const QByteArray& v : values) pointers.append(v.isNull() ? nullptr : v.constData());
    return await(
        [&](pg_conn* c) {
            return PQsendQueryParams(c, sql.constData(), int(pointers.size()), nullptr, pointers.constData(), nullptr,
                                     nullptr, 0);
        });
}

// Announcements come between the server's answers: one answer to an empty statement brings every
// one of a commit made before it was asked.
bool Session::changesAnnounced() {
    bool any = std::exchange(missedAnnouncements_, false);
    if (PQstatus(connection_) != CONNECTION_OK) return true;
    try {
        await([](pg_conn* c) { return PQsendQueryParams(c, "", 0, nullptr, nullptr, nullptr, nullptr, 0); });
    } catch (const DatabaseError&) {
        return true;  // the session is lost: whatever happened meanwhile is unknown
    }
    while (PGnotify* n = PQnotifies(connection_)) {
        any = true;
        PQfreemem(n);
    }
    return any || std::exchange(missedAnnouncements_, false);
}

unsigned Session::baseType(unsigned oid) {
    constexpr unsigned kFirstMadeByServer = 10000;  // the catalog's own types are numbered below
    return oid < kFirstMadeByServer ? oid : type(oid).base;
}

const Session::Type& Session::type(unsigned oid) {
    if (auto it = types_.constFind(oid); it != types_.constEnd()) return *it;
    const Result r = run(QByteArray("SELECT typname, CASE typtype WHEN 'd' THEN typbasetype ELSE oid END "
                                    "FROM pg_type WHERE oid = $1"),
                         {QByteArray::number(oid)});
    return *types_.insert(oid, r.rows() ? Type{r.text(0, 0), r.text(0, 1).toUInt()} : Type{QString(), oid});
}

}  // namespace kit::postgres
