#include "kit/store/postgres/PgConnect.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>

#include "kit/store/DatabaseError.h"
#include "kit/store/ServerWait.h"
#include "kit/store/postgres/PgAddress.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

// An option as the session has it, from the address, the service file, the environment or the
// library's default.
QString optionOf(pg_conn* connection, const char* keyword) {
    QString value;
    PQconninfoOption* options = PQconninfo(connection);
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, keyword) == 0 && o->val) value = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return value;
}

// How the server answers the address with some of its parameters in place of the address's own.
PGPing ping(const QString& uri, const QList<std::pair<QByteArray, QByteArray>>& instead = {}) {
    const ConnectParameters parameters(uri, QString(), instead);
    return PQpingParams(parameters.keywords(), parameters.values(), 1);
}
bool answers(const QString& uri, const QList<std::pair<QByteArray, QByteArray>>& instead = {}) {
    return ping(uri, instead) != PQPING_NO_RESPONSE;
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

// Why a session could not be made, in the clerk's words; the library's, which may hold the server's
// own, only after them in brackets.
[[noreturn]] void refuse(pg_conn* connection, const QString& uri) {
    const QString place = shownAddress(uri);
    const QString why = QString::fromUtf8(PQerrorMessage(connection)).simplified();
    const PGPing answer = ping(uri);
    if (answer == PQPING_NO_RESPONSE) {
        if (answers(uri, {{"sslmode", "disable"}})) refuseEncryption(connection, uri, place);
        PQfinish(connection);
        throw DatabaseError(u"Сервер базы данных %1 недоступен (%2)"_s.arg(place, why), Refusal::Io);
    }
    const bool needsPassword = PQconnectionNeedsPassword(connection);
    PQfinish(connection);
    if (answer == PQPING_REJECT)
        throw DatabaseError(
            u"Сервер базы данных %1 сейчас не принимает подключений: он запускается, "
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

pg_conn* openSession(const QString& uri, const QString& applicationName) {
    // What the library cannot read it says with the address's text, passwords and all.
    if (!decodeAddress(uri))
        throw DatabaseError(
            u"Адрес сервера базы данных %1 не читается: он не записан так, как его читает клиентская "
            u"библиотека PostgreSQL (postgresql://пользователь@сервер/база?параметр=значение)."_s.arg(
                shownAddress(uri)));
    const ConnectParameters parameters(uri, applicationName);
    pg_conn* connection = PQconnectStartParams(parameters.keywords(), parameters.values(), 1);
    if (!connection) throw DatabaseError(u"Нет памяти для связи с сервером базы данных"_s, Refusal::Io);
    // The library bounds its own connecting only when it blocks; here the bound is kept by the wait.
    const int seconds = optionOf(connection, "connect_timeout").toInt();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    ServerWait wait;
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(connection) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        pollfd socket{PQsocket(connection), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (::poll(&socket, 1, 50) > 0) {
            state = PQconnectPoll(connection);
            continue;
        }
        if (seconds > 0 && std::chrono::steady_clock::now() >= deadline) {
            PQfinish(connection);
            throw DatabaseError(u"Сервер базы данных %1 не ответил за %2 с"_s.arg(shownAddress(uri)).arg(seconds),
                                Refusal::Io);
        }
        if (!wait.stillWaiting()) {
            PQfinish(connection);
            throw DatabaseError(
                u"Связь с сервером базы данных %1 не установлена: ожидание прервано"_s.arg(shownAddress(uri)),
                Refusal::Io);
        }
    }
    if (PQstatus(connection) != CONNECTION_OK) refuse(connection, uri);
    // The server's notices ("does not exist, skipping") are remarks, not messages for the clerk,
    // which libpq would print on standard error; what went wrong comes as an error result.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    return connection;
}

}  // namespace kit::postgres
