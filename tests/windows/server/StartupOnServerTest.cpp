// Start-up on an office server that cannot be used: one message naming the cause, status 1, no
// window shown, and nothing on the server changed, neither a row nor the schema nor a right; over
// the server's socket and over TLS on the loopback alike, where the certificate must be the server's.

#include <gtest/gtest.h>

#include <functional>

#include "PgRelay.h"
#include "app/WindowSet.h"
#include "data/Store.h"
#include "editing/Utpost.h"
#include "kit/store/Aliases.h"
#include "kit/store/TableCursor.h"
#include "kit/store/postgres/PgConnection.h"
#include "support/MessageRecorder.h"
#include "support/PgContents.h"
#include "support/PgServer.h"
#include "support/TempStore.h"
#include "support/Windows.h"
#include "support/News.h"

using namespace Qt::StringLiterals;

namespace {

PgServer& server() { return PgServer::instance(); }

QStringList databases() {
    QStringList names;
    for (const QStringList& row : server().exec(server().uri(u"postgres"_s), u"SELECT datname FROM pg_database"_s))
        names.append(row.first());
    names.sort();
    return names;
}

// A role of the test's own; roles belong to the whole server, so each case names its own.
void makeRole(const QString& role, const QString& how) {
    server().exec(server().uri(u"postgres"_s), u"CREATE ROLE %1 %2"_s.arg(role, how));
}

QString owner(const TempStore& s) { return server().asRole(s.location(), PgServer::kOwner); }

const QStringList kTables{u"postavshik"_s, u"tovar"_s, u"sklad"_s, u"nakladnaya"_s, u"pokupatel"_s};

// How a case reaches the server: through its socket, or over TLS on the loopback with the
// server's certificate checked against the test's root (sslmode=verify-full).
enum class Transport { Socket, Tls };

class Reach {
public:
    explicit Reach(Transport transport) : transport_(transport) {}
    // A socket address of the test server's, over the transport.
    QString over(const QString& socketUri) const {
        return transport_ == Transport::Tls ? server().overTls(socketUri) : socketUri;
    }
    // The store's database as a role.
    QString as(const TempStore& s, const QString& role) const { return over(server().asRole(s.location(), role)); }
    // Where no server answers: a socket folder without one, a loopback port nothing listens on.
    QString nowhere(const TempStore& s) const {
        return transport_ == Transport::Tls ? u"postgresql://localhost:1/office?sslmode=verify-full"_s
                                            : u"postgresql:///office?host=%1&port=5432"_s.arg(s.dir());
    }

private:
    Transport transport_;
};

void signIn(const QString& address) { kit::aliases::define(data::kAlias, address); }

// The alias names the store through a relay that takes the connection and never answers, with the
// address's further settings.
void throughASilentServer(TempStore& s, const QString& settings = {}) {
    static PgRelay relay(server().cluster().socketPath());
    relay.blackhole(PgRelay::Way::Both);
    signIn(relay.uri(PgServer::databaseOf(s.location()), PgServer::kClerk) + settings);
}

struct StartupFailure {
    const char* name;
    TempStore::Content content;
    std::function<void(TempStore&, const Reach&)> breakIt;  // and signs in
    QString text;
    QString neverShown = {};
};

struct Param {
    StartupFailure failure;
    Transport transport;
};

void PrintTo(const Param& p, std::ostream* os) { *os << p.failure.name; }

class StartupOnServer : public ::testing::TestWithParam<Param> {};

TEST_P(StartupOnServer, EndsWithOneMessageAndStatusOneBeforeAnyWindowShows) {
    const Reach reach(GetParam().transport);
    if (GetParam().transport == Transport::Tls) server().tls();  // before any database: the server starts again
    TempStore store(GetParam().failure.content);
    GetParam().failure.breakIt(store, reach);
    const QList<QStringList> before = contentsOf(store.location());
    const QStringList databasesBefore = databases();
    const QString message = expectStartupRefused(GetParam().failure.text);
    if (!GetParam().failure.neverShown.isEmpty()) {
        EXPECT_FALSE(message.contains(GetParam().failure.neverShown));
    }
    EXPECT_EQ(contentsOf(store.location()), before);
    EXPECT_EQ(databases(), databasesBefore);
}

const StartupFailure kFailures[] = {
    {"ServerUnreachable", TempStore::Content::Demo, [](TempStore& s, const Reach& r) { signIn(r.nowhere(s)); },
     u"недоступен"_s},
    {"AliasCarriesAPassword", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         // Written into the configuration by hand: the admin tool refuses to.
         signIn(r.as(s, PgServer::kClerk) + u"&password=s3cret"_s);
     },
     u"указан пароль: пароль в настройке программы не хранится: укажите его в файле ~/.pgpass"_s, u"s3cret"_s},
    {"RoleMissing", TempStore::Content::Demo, [](TempStore& s, const Reach& r) { signIn(r.as(s, u"nobody"_s)); },
     u"не принял вход"_s},
    {"RoleWithoutLogin", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         makeRole(u"locked_out"_s, u"NOLOGIN"_s);
         signIn(r.as(s, u"locked_out"_s));
     },
     u"не принял вход"_s},
    {"DatabaseMissing", TempStore::Content::Demo,
     [](TempStore&, const Reach& r) { signIn(r.over(server().uri(u"no_such_office"_s))); },
     u"На сервере нет базы данных"_s},
    {"NotOurs", TempStore::Content::None, [](TempStore& s, const Reach& r) { signIn(r.over(s.location())); },
     u"не является базой данных этой программы"_s},
    {"NotOursWithTablesOfTheSameNames", TempStore::Content::None,
     [](TempStore& s, const Reach& r) {
         for (const QString& t : kTables) server().exec(s.location(), u"CREATE TABLE %1 (id integer)"_s.arg(t));
         signIn(r.over(s.location()));
     },
     u"не является базой данных этой программы"_s},
    {"OlderThanTheProgram", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         server().exec(owner(s), u"UPDATE kit_schema SET version = 0"_s);
         signIn(r.as(s, PgServer::kClerk));
     },
     u"сделана прежней версией программы (0, а нужна 3). Её владелец обновляет её командой: tarvelo-db upgrade"_s},
    {"ReadOnlyOnTheFiveTables", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         makeRole(u"reader"_s, u"LOGIN"_s);
         kit::postgres::grantRights(kit::engine(), owner(s), u"reader"_s, kit::postgres::Access::ReadOnly);
         signIn(r.as(s, u"reader"_s));
     },
     u"недоступна для записи: нет права изменять таблицу postavshik"_s},
    {"ReadOnlyOnEveryTable", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         makeRole(u"auditor"_s, u"LOGIN"_s);
         server().exec(owner(s), u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO auditor"_s);
         signIn(r.as(s, u"auditor"_s));
     },
     u"недоступна для записи: нет права изменять таблицу postavshik"_s},
    {"ReadOnlyOnTheLastTable", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         makeRole(u"no_buyers"_s, u"LOGIN"_s);
         server().exec(
             owner(s),
             u"GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO no_buyers; GRANT SELECT ON pokupatel TO no_buyers"_s.arg(
                 kTables.mid(0, 4).join(u", "_s)));
         signIn(r.as(s, u"no_buyers"_s));
     },
     u"недоступна для записи: нет права изменять таблицу pokupatel"_s},
    // Money rounded to a tenth would store 12.34 as 12.3 without a word.
    {"AColumnChangedByHand", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         server().exec(owner(s), u"ALTER TABLE tovar ALTER COLUMN tcena TYPE numeric(14,1)"_s);
         signIn(r.as(s, PgServer::kClerk));
     },
     u"не такая, какой её делает программа: поле TCena имеет тип numeric(14,1), а нужен currency"_s},
    {"ALedgerTriggerDropped", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         server().exec(owner(s), u"DROP TRIGGER tovar_changes_update ON tovar"_s);
         signIn(r.as(s, PgServer::kClerk));
     },
     u"нет правил хранилища или они изменены: триггер tovar_changes_update. Её владелец восстанавливает их "
     u"командой: tarvelo-db upgrade"_s},
    {"ARuleThatDoesNothing", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         server().exec(owner(s),
                       u"CREATE OR REPLACE FUNCTION kit_postavshik_tovar_tpid() RETURNS trigger LANGUAGE plpgsql "
                       u"AS $$ BEGIN IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$"_s);
         signIn(r.as(s, PgServer::kClerk));
     },
     u"нет правил хранилища или они изменены: функция kit_postavshik_tovar_tpid."_s},
};

// What only an encrypted connection can get wrong.
const StartupFailure kTlsFailures[] = {
    {"ACertificateForAnotherName", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         signIn(r.as(s, PgServer::kClerk).replace(u"//localhost:"_s, u"//office.example:"_s) +
                u"&hostaddr=127.0.0.1"_s);
     },
     u"не принят: его сертификат выдан не на имя office.example, которым его называет адрес"_s},
    {"AnUnknownRoot", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         signIn(r.as(s, PgServer::kClerk).replace(server().tls().root, server().tls().otherRoot));
     },
     u"не принят: его сертификат не подписан ни одним из корневых сертификатов файла "_s},
    {"NoRootFile", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         signIn(r.as(s, PgServer::kClerk).replace(server().tls().root, s.dir() + u"/none.crt"_s));
     },
     u"не принят: нет файла корневых сертификатов "_s},
    {"AServerWithoutTls", TempStore::Content::Demo,
     [](TempStore& s, const Reach& r) {
         server().setEncryption(false);
         signIn(r.as(s, PgServer::kClerk).replace(u"sslmode=verify-full"_s, u"sslmode=require"_s));
     },
     u"не поддерживает шифрованное соединение (TLS), а адрес его требует (sslmode=require)"_s},
};

// A server that takes the connection and never answers, the same whatever the transport.
const StartupFailure kSilentServers[] = {
    {"ServerSilent", TempStore::Content::Demo, [](TempStore& s, const Reach&) { throughASilentServer(s); },
     u"не ответил за 5 с"_s},
    {"ServerSilentPastTheAddresssOwnTimeout", TempStore::Content::Demo,
     [](TempStore& s, const Reach&) { throughASilentServer(s, u"&connect_timeout=1"_s); }, u"не ответил за 1 с"_s},
};

std::vector<Param> params() {
    std::vector<Param> all;
    for (const StartupFailure& f : kSilentServers) all.push_back({f, Transport::Socket});
    for (const StartupFailure& f : kFailures) all.push_back({f, Transport::Socket});
    for (const StartupFailure& f : kFailures) all.push_back({f, Transport::Tls});
    for (const StartupFailure& f : kTlsFailures) all.push_back({f, Transport::Tls});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Failures, StartupOnServer, ::testing::ValuesIn(params()), [](const auto& info) {
    return std::string(info.param.failure.name) + (info.param.transport == Transport::Tls ? "OverTls" : "");
});

// The owner gives a clerk's role what the program needs, as the admin tool gives it, and nothing
// else: the version, the ledger and the rules are the store's own business.
class StartupOnServerAsAClerk : public ::testing::TestWithParam<Transport> {};

TEST_P(StartupOnServerAsAClerk, TheGrantedRightsAreEnoughToStartSaveAndSeeOthersCommits) {
    if (GetParam() == Transport::Tls) server().tls();
    TempStore store;
    signIn(Reach(GetParam()).over(store.location()));
    MessageRecorder messages;

    app::createWindowSet();
    ASSERT_NE(Fmpost, nullptr) << messages.texts().join(u'|').toStdString();
    kit::TableCursor& post = *Fmpost->post;
    post.append();
    post.fieldByName(u"PID"_s).setAsFloat(11);
    post.fieldByName(u"PName1"_s).setAsString(u"Орлов"_s);
    post.post();
    EXPECT_EQ(store.count(u"postavshik"_s, u"PID = 11 AND PName1 = 'Орлов'"_s), 1);

    const int shown = post.recordCount();
    server().exec(store.location(), u"INSERT INTO postavshik (pid) VALUES (12)"_s);
    catchUpWithOthers(post);
    EXPECT_EQ(post.recordCount(), shown + 1);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join(u'|').toStdString();
    app::destroyWindowSet();
}

INSTANTIATE_TEST_SUITE_P(Transports, StartupOnServerAsAClerk, ::testing::Values(Transport::Socket, Transport::Tls),
                         [](const auto& info) { return info.param == Transport::Tls ? "OverTls" : "OverTheSocket"; });

}  // namespace
