#include "kit/store/postgres/PgConnect.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <functional>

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

using Parameters = QList<std::pair<QByteArray, QByteArray>>;

// How the server answers the address with some of its parameters in place of the address's own.
PGPing ping(const QString& uri, const Parameters& instead = {}) {
    const ConnectParameters parameters(uri, QString(), instead);
    return PQpingParams(parameters.keywords(), parameters.values(), 1);
}
bool answers(const QString& uri, const Parameters& instead = {}) { return ping(uri, instead) != PQPING_NO_RESPONSE; }

// A server that answers without encryption but not as the address asks failed at the encryption: the
// server has none, or its certificate is not signed by a root the address trusts, or it names
// another host. Each is asked of the server in turn, since the library's words follow the locale.
// `hosts` are the hosts of the attempt that failed.
[[noreturn]] void refuseEncryption(pg_conn* connection, const QString& uri, const Parameters& hosts,
                                   const QString& place) {
    const QString mode = optionOf(connection, "sslmode");
    QString root = optionOf(connection, "sslrootcert");
    if (root.isEmpty()) root = QDir::home().filePath(u".postgresql/root.crt"_s);
    const QString host = optionOf(connection, "host");
    PQfinish(connection);
    // No file can stand under /dev/null: with no root to check against, the library only encrypts.
    if (!answers(uri, hosts + Parameters{{"sslmode", "require"}, {"sslrootcert", "/dev/null/none"}}))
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
        if (!answers(uri, hosts + Parameters{{"sslmode", "verify-ca"}}))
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
// own, only after them in brackets, behind what the hosts tried before said.
[[noreturn]] void refuse(pg_conn* connection, const QString& uri, const Parameters& hosts,
                         const QStringList& before) {
    const QString place = shownAddress(uri);
    const QString why = QString::fromUtf8(PQerrorMessage(connection)).simplified();
    const PGPing answer = ping(uri, hosts);
    if (answer == PQPING_NO_RESPONSE) {
        if (answers(uri, hosts + Parameters{{"sslmode", "disable"}})) refuseEncryption(connection, uri, hosts, place);
        PQfinish(connection);
        throw DatabaseError(u"Сервер базы данных %1 недоступен (%2)"_s.arg(place, (before + QStringList{why}).join(u"; "_s)),
                            Refusal::Io);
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

// The address's hosts as the library reads them (from the address, its service entry or the
// environment), each with its address and port.
class Hosts {
public:
    explicit Hosts(pg_conn* connection)
        : names_(listOf(connection, "host")), addresses_(listOf(connection, "hostaddr")),
          ports_(listOf(connection, "port")) {}
    int size() const { return int(std::max(names_.size(), addresses_.size())); }
    // The hosts from one on, in place of the address's.
    Parameters from(int first) const {
        if (first == 0) return {};
        Parameters hosts;
        if (!names_.isEmpty()) hosts.append({"host", names_.mid(first).join(u',').toUtf8()});
        if (!addresses_.isEmpty()) hosts.append({"hostaddr", addresses_.mid(first).join(u',').toUtf8()});
        if (ports_.size() > 1) hosts.append({"port", ports_.mid(first).join(u',').toUtf8()});
        return hosts;
    }
    // The host at or after one that a session's host is, or -1.
    int find(const pg_conn* connection, int from) const {
        const QString name = QString::fromUtf8(PQhost(connection)), port = QString::fromUtf8(PQport(connection));
        for (int i = from; i < size(); ++i) {
            const QString given = names_.value(i).isEmpty() ? addresses_.value(i) : names_.value(i);
            const QString givenPort = ports_.size() > 1 ? ports_.value(i) : ports_.value(0);
            if (given == name && (givenPort.isEmpty() || givenPort == port)) return i;
        }
        return -1;
    }
    QString shown(int i) const {
        const QString name = names_.value(i).isEmpty() ? addresses_.value(i) : names_.value(i);
        const QString port = ports_.size() > 1 ? ports_.value(i) : ports_.value(0);
        return port.isEmpty() ? name : name + u':' + port;
    }

private:
    static QStringList listOf(pg_conn* connection, const char* keyword) {
        const QString value = optionOf(connection, keyword);
        return value.isEmpty() ? QStringList() : value.split(u',');
    }
    QStringList names_, addresses_, ports_;
};

// What a host's server does, as it reports it when the session begins (servers since 14 do).
enum class Kind { Writes, ReadsByDefault, Standby };
Kind kindOf(const pg_conn* connection) {
    if (qstrcmp(PQparameterStatus(connection, "in_hot_standby"), "on") == 0) return Kind::Standby;
    if (qstrcmp(PQparameterStatus(connection, "default_transaction_read_only"), "on") == 0)
        return Kind::ReadsByDefault;
    return Kind::Writes;
}
QString kindText(Kind kind) {
    return kind == Kind::Standby ? u"резервный сервер, только чтение"_s
                                 : kind == Kind::ReadsByDefault ? u"только чтение"_s : u"принимает изменения"_s;
}

// Which hosts take a session: those of the first kind wanted, else the first of a kind taken for want
// of it. Without a word of the address's (the library's default, any), a host that writes, else any.
struct Choice {
    std::function<bool(Kind)> wanted, instead;
};
Choice choiceOf(const QString& attributes) {
    const auto writes = [](Kind k) { return k == Kind::Writes; };
    const auto any = [](Kind) { return true; };
    const auto none = [](Kind) { return false; };
    if (attributes == u"read-write"_s) return {writes, none};
    if (attributes == u"read-only"_s) return {[](Kind k) { return k != Kind::Writes; }, none};
    if (attributes == u"primary"_s) return {[](Kind k) { return k != Kind::Standby; }, none};
    if (attributes == u"standby"_s) return {[](Kind k) { return k == Kind::Standby; }, none};
    if (attributes == u"prefer-standby"_s) return {[](Kind k) { return k == Kind::Standby; }, any};
    return {writes, any};
}

pg_conn* startSession(const QString& uri, const QString& applicationName, const Parameters& hosts) {
    // The kind of each host is judged here, one host at a time.
    const ConnectParameters parameters(uri, applicationName, hosts + Parameters{{"target_session_attrs", "any"}});
    pg_conn* connection = PQconnectStartParams(parameters.keywords(), parameters.values(), 1);
    if (!connection) throw DatabaseError(u"Нет памяти для связи с сервером базы данных"_s, Refusal::Io);
    return connection;
}

// Polls a connection being made until it is, or fails, or the host it tries is silent for the
// seconds (0: no bound). The library goes on to the next host by itself when one refuses: `at`
// follows it, and what each host it left said is kept, as its words are gone once one answers.
enum class Polled { Made, Failed, Silent };
Polled poll(pg_conn* connection, const Hosts& hosts, int seconds, ServerWait& wait, const QString& uri, int& at,
            QStringList& left) {
    const auto bound = std::chrono::seconds(seconds);
    auto deadline = std::chrono::steady_clock::now() + bound;
    qsizetype said = 0;  // of the library's words, those kept already
    // A host that refuses at once is left before the first poll.
    const auto follow = [&] {
        if (PQstatus(connection) == CONNECTION_BAD) return;
        const int now = hosts.find(connection, at);
        if (now <= at) return;
        // The words of the hosts left end with their line; the next host's begin after it.
        const QString words = QString::fromUtf8(PQerrorMessage(connection));
        const qsizetype ended = words.lastIndexOf(u'\n') + 1;
        if (ended > said) left.append(words.mid(said, ended - said).simplified());
        said = std::max(said, ended);
        at = now;
        deadline = std::chrono::steady_clock::now() + bound;
    };
    follow();
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(connection) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        pollfd socket{PQsocket(connection), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (::poll(&socket, 1, 50) > 0) {
            state = PQconnectPoll(connection);
            follow();
            continue;
        }
        if (seconds > 0 && std::chrono::steady_clock::now() >= deadline) return Polled::Silent;
        if (!wait.stillWaiting()) {
            PQfinish(connection);
            throw DatabaseError(
                u"Связь с сервером базы данных %1 не установлена: ожидание прервано"_s.arg(shownAddress(uri)),
                Refusal::Io);
        }
    }
    return PQstatus(connection) == CONNECTION_OK ? Polled::Made : Polled::Failed;
}

}  // namespace

OpenedSession openSession(const QString& uri, const QString& applicationName) {
    // What the library cannot read it says with the address's text, passwords and all.
    if (!decodeAddress(uri))
        throw DatabaseError(
            u"Адрес сервера базы данных %1 не читается: он не записан так, как его читает клиентская "
            u"библиотека PostgreSQL (postgresql://пользователь@сервер/база?параметр=значение)."_s.arg(
                shownAddress(uri)));
    ServerWait wait;
    pg_conn* connection = startSession(uri, applicationName, {});
    const Hosts hosts(connection);
    const Choice choice = choiceOf(optionOf(connection, "target_session_attrs"));
    const int seconds = optionOf(connection, "connect_timeout").toInt();
    OpenedSession instead;
    QStringList notTaken;  // what each host passed over said
    const auto take = [&](OpenedSession opened) {
        opened.notWriting = notTaken.join(u"; "_s);
        // The server's notices ("does not exist, skipping") are remarks, not messages for the clerk,
        // which libpq would print on standard error; what went wrong comes as an error result.
        PQsetNoticeProcessor(
            opened.connection, [](void*, const char*) {}, nullptr);
        return opened;
    };
    // The last host that failed, for the account of why no session was made: the library's words of
    // it, and what the others said.
    struct Failure {
        pg_conn* connection = nullptr;
        Parameters hosts;
        qsizetype said = 0;  // where its words stand among the others'
    } failure;
    int silent = 0;
    for (int first = 0;;) {
        int at = first;
        const Polled polled = poll(connection, hosts, seconds, wait, uri, at, notTaken);
        if (polled == Polled::Failed) {
            // The library tries no further host once one closed the connection or refused the login;
            // the others may still serve.
            PQfinish(failure.connection);
            failure = {connection, hosts.from(first), notTaken.size()};
            notTaken.append(QString::fromUtf8(PQerrorMessage(connection)).simplified());
        } else if (polled == Polled::Silent) {
            PQfinish(connection);
            ++silent;
            notTaken.append(u"%1 не ответил за %2 с"_s.arg(hosts.shown(at)).arg(seconds));
        } else {
            const Kind kind = kindOf(connection);
            if (choice.wanted(kind)) {
                PQfinish(instead.connection);
                PQfinish(failure.connection);
                return take({connection, kind == Kind::Standby, {}});
            }
            if (!instead.connection && choice.instead(kind)) {
                instead = {connection, kind == Kind::Standby, {}};
            } else {
                PQfinish(connection);
                notTaken.append(u"%1: %2"_s.arg(hosts.shown(at), kindText(kind)));
            }
        }
        first = at + 1;
        if (first >= hosts.size()) break;
        connection = startSession(uri, applicationName, hosts.from(first));
    }
    if (instead.connection) {
        PQfinish(failure.connection);
        return take(instead);
    }
    if (failure.connection) {
        notTaken.removeAt(failure.said);
        refuse(failure.connection, uri, failure.hosts, notTaken);
    }
    const QString place = shownAddress(uri);
    if (hosts.size() == 1 && silent == 1)
        throw DatabaseError(u"Сервер базы данных %1 не ответил за %2 с"_s.arg(place).arg(seconds), Refusal::Io);
    throw DatabaseError(u"Сервер базы данных %1 недоступен для этой работы: %2"_s.arg(place, notTaken.join(u"; "_s)),
                        Refusal::Io);
}

QString hostOf(const pg_conn* connection) {
    const QString host = QString::fromUtf8(PQhost(connection)), port = QString::fromUtf8(PQport(connection));
    return port.isEmpty() ? host : host + u':' + port;
}

}  // namespace kit::postgres
