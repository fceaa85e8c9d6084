#include "kit/store/postgres/PgConnect.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QByteArrayList>
#include <QRegularExpression>
#include <chrono>

#include "kit/store/DatabaseError.h"
#include "kit/store/ServerWait.h"
#include "kit/store/postgres/PgAddress.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

// The address's own settings, and the bounds it leaves unset.
struct Parameters {
    QByteArrayList keys, values;
    int connectSeconds = Bounds::kConnectSeconds;

    explicit Parameters(const QString& uri) {
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(readableAddress(uri).toUtf8().constData(), &error);
        PQfreemem(error);
        if (!options) {
            // libpq says what is wrong with it when it tries.
            add("dbname", readableAddress(uri).toUtf8());
            return;
        }
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (o->val) add(o->keyword, o->val);
        PQconninfoFree(options);
        if (keys.contains("connect_timeout")) connectSeconds = values[keys.indexOf("connect_timeout")].toInt();
        addUnset("connect_timeout", QByteArray::number(Bounds::kConnectSeconds));
        addUnset("keepalives", "1");
        addUnset("keepalives_idle", QByteArray::number(Bounds::kKeepaliveIdleSeconds));
        addUnset("keepalives_interval", QByteArray::number(Bounds::kKeepaliveIntervalSeconds));
        addUnset("keepalives_count", QByteArray::number(Bounds::kKeepaliveCount));
        addUnset("tcp_user_timeout", QByteArray::number(Bounds::kUserTimeoutMs));
        addUnset("fallback_application_name", "tarvelo");
    }
    void add(const QByteArray& key, const QByteArray& value) {
        keys.append(key);
        values.append(value);
    }
    void addUnset(const QByteArray& key, const QByteArray& value) {
        if (!keys.contains(key)) add(key, value);
    }
    // NULL-terminated, as libpq takes them; valid while these parameters are.
    std::vector<const char*> list(const QByteArrayList& of) const {
        std::vector<const char*> pointers;
        for (const QByteArray& text : of) pointers.push_back(text.constData());
        pointers.push_back(nullptr);
        return pointers;
    }
};

// Why a session could not be made, in the clerk's words; the library's, which may hold the server's
// own, only after them in brackets.
[[noreturn]] void refuse(pg_conn* connection, const QString& uri, const Parameters& parameters) {
    const QString place = shownAddress(uri);
    const QString why = QString::fromUtf8(PQerrorMessage(connection)).simplified();
    const bool needsPassword = PQconnectionNeedsPassword(connection);
    PQfinish(connection);
    const PGPing ping = PQpingParams(parameters.list(parameters.keys).data(), parameters.list(parameters.values).data(), 0);
    if (ping == PQPING_NO_RESPONSE)
        throw DatabaseError(u"Сервер базы данных %1 недоступен (%2)"_s.arg(place, why), Refusal::Io);
    if (ping == PQPING_REJECT)
        throw DatabaseError(u"Сервер базы данных %1 сейчас не принимает подключений: он запускается, "
                            u"останавливается или восстанавливается после сбоя"_s.arg(place),
                            Refusal::Io);
    if (needsPassword)
        throw DatabaseError(
            u"Сервер базы данных %1 не принял вход: нужен пароль. Пароль не хранится в настройке "
            u"программы: укажите его в файле ~/.pgpass (или в файле, который называет PGPASSFILE)."_s.arg(place),
            Refusal::ReadOnly);
    // A role that does not exist is said in the same words as a database that does not.
    static const QRegularExpression databaseMissing(
        u"(database|база данных) \"[^\"]*\" (does not exist|не существует)"_s);
    if (databaseMissing.match(why).hasMatch())
        throw DatabaseError(u"На сервере нет базы данных %1 (%2)"_s.arg(place, why), Refusal::MissingTable);
    throw DatabaseError(u"Сервер базы данных %1 не принял вход (%2)"_s.arg(place, why), Refusal::ReadOnly);
}

}  // namespace

pg_conn* openSession(const QString& uri) {
    const Parameters parameters(uri);
    pg_conn* connection =
        PQconnectStartParams(parameters.list(parameters.keys).data(), parameters.list(parameters.values).data(), 0);
    if (!connection) throw DatabaseError(u"Нет памяти для связи с сервером базы данных"_s, Refusal::Io);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(parameters.connectSeconds);
    ServerWait wait;
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(connection) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        pollfd socket{PQsocket(connection), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&socket, 1, 50);
        if (ready > 0) {
            state = PQconnectPoll(connection);
            continue;
        }
        if (parameters.connectSeconds > 0 && std::chrono::steady_clock::now() >= deadline) {
            PQfinish(connection);
            throw DatabaseError(u"Сервер базы данных %1 не ответил за %2 с"_s.arg(shownAddress(uri))
                                    .arg(parameters.connectSeconds),
                                Refusal::Io);
        }
        if (!wait.stillWaiting()) {
            PQfinish(connection);
            throw DatabaseError(u"Связь с сервером базы данных %1 не установлена: ожидание прервано"_s.arg(
                                    shownAddress(uri)),
                                Refusal::Io);
        }
    }
    if (PQstatus(connection) != CONNECTION_OK) refuse(connection, uri, parameters);
    // The server's notices ("does not exist, skipping") are remarks, not messages for the clerk,
    // which libpq would print on standard error; what went wrong comes as an error result.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    return connection;
}

}  // namespace kit::postgres
