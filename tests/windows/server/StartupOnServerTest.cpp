// Start-up on an office server that cannot be used: one message naming the cause, status 1, no
// window shown, and nothing on the server changed, neither a row nor the schema nor a right.

#include <gtest/gtest.h>

#include <functional>

#include "app/WindowSet.h"
#include "data/Store.h"
#include "editing/Utpost.h"
#include "kit/store/Aliases.h"
#include "kit/store/TableCursor.h"
#include "support/MessageRecorder.h"
#include "support/PgContents.h"
#include "support/PgServer.h"
#include "support/TempStore.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

PgServer& server() { return PgServer::instance(); }

// The alias names the store's database as another role.
void signInAs(TempStore& s, const QString& role) {
    kit::aliases::define(data::kAlias, server().uri(PgServer::databaseOf(s.location()), role));
}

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

const QStringList kTables{u"postavshik"_s, u"tovar"_s, u"sklad"_s, u"nakladnaya"_s, u"pokupatel"_s};

struct StartupFailure {
    const char* name;
    TempStore::Content content;
    std::function<void(TempStore&)> breakIt;
    QString text;
    QString neverShown = {};
};

void PrintTo(const StartupFailure& c, std::ostream* os) { *os << c.name; }

class StartupOnServer : public ::testing::TestWithParam<StartupFailure> {};

TEST_P(StartupOnServer, EndsWithOneMessageAndStatusOneBeforeAnyWindowShows) {
    TempStore store(GetParam().content);
    GetParam().breakIt(store);
    const QList<QStringList> before = contentsOf(store.location());
    const QStringList databasesBefore = databases();
    const QString message = expectStartupRefused(GetParam().text);
    if (!GetParam().neverShown.isEmpty()) {
        EXPECT_FALSE(message.contains(GetParam().neverShown));
    }
    EXPECT_EQ(contentsOf(store.location()), before);
    EXPECT_EQ(databases(), databasesBefore);
}

const StartupFailure kFailures[] = {
    {"ServerUnreachable", TempStore::Content::Demo,
     [](TempStore& s) {
         // A socket folder where no server listens.
         kit::aliases::define(data::kAlias, u"postgresql:///office?host=%1&port=5432"_s.arg(s.dir()));
     },
     u"недоступен"_s},
    {"AliasCarriesAPassword", TempStore::Content::Demo,
     [](TempStore& s) {
         // Written into the configuration by hand: the admin tool refuses to.
         kit::aliases::define(data::kAlias, s.location().replace(u"user=tarvelo"_s, u"user=tarvelo&password=s3cret"_s));
     },
     u"указан пароль: пароль в настройке программы не хранится: укажите его в файле ~/.pgpass"_s, u"s3cret"_s},
    {"RoleMissing", TempStore::Content::Demo, [](TempStore& s) { signInAs(s, u"nobody"_s); }, u"не принял вход"_s},
    {"RoleWithoutLogin", TempStore::Content::Demo,
     [](TempStore& s) {
         makeRole(u"locked_out"_s, u"NOLOGIN"_s);
         signInAs(s, u"locked_out"_s);
     },
     u"не принял вход"_s},
    {"DatabaseMissing", TempStore::Content::Demo,
     [](TempStore&) { kit::aliases::define(data::kAlias, server().uri(u"no_such_office"_s)); },
     u"На сервере нет базы данных"_s},
    {"NotOurs", TempStore::Content::None, [](TempStore&) {}, u"не является базой данных этой программы"_s},
    {"NotOursWithTablesOfTheSameNames", TempStore::Content::None,
     [](TempStore& s) {
         for (const QString& t : kTables) server().exec(s.location(), u"CREATE TABLE %1 (id integer)"_s.arg(t));
     },
     u"не является базой данных этой программы"_s},
    {"OlderThanTheProgram", TempStore::Content::Demo,
     [](TempStore& s) { server().exec(s.location(), u"UPDATE kit_schema SET version = 0"_s); },
     u"сделана прежней версией программы (0, а нужна 1). Её владелец обновляет её командой: tarvelo-db upgrade"_s},
    {"ReadOnlyOnTheFiveTables", TempStore::Content::Demo,
     [](TempStore& s) {
         makeRole(u"reader"_s, u"LOGIN"_s);
         server().exec(s.location(), u"GRANT SELECT ON %1 TO reader"_s.arg(kTables.join(u", "_s)));
         signInAs(s, u"reader"_s);
     },
     u"недоступна для записи: нет права изменять таблицу postavshik"_s},
    {"ReadOnlyOnEveryTable", TempStore::Content::Demo,
     [](TempStore& s) {
         makeRole(u"auditor"_s, u"LOGIN"_s);
         server().exec(s.location(), u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO auditor"_s);
         signInAs(s, u"auditor"_s);
     },
     u"недоступна для записи: нет права изменять таблицу postavshik"_s},
    {"ReadOnlyOnTheLastTable", TempStore::Content::Demo,
     [](TempStore& s) {
         makeRole(u"no_buyers"_s, u"LOGIN"_s);
         server().exec(
             s.location(),
             u"GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO no_buyers; GRANT SELECT ON pokupatel TO no_buyers"_s.arg(
                 kTables.mid(0, 4).join(u", "_s)));
         signInAs(s, u"no_buyers"_s);
     },
     u"недоступна для записи: нет права изменять таблицу pokupatel"_s},
};

INSTANTIATE_TEST_SUITE_P(Failures, StartupOnServer, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The owner gives a clerk the five tables and nothing else: the version, the ledger and the rules
// are the store's own business.
TEST(StartupOnServerAsAClerk, RightsOnTheFiveTablesAreEnoughToStartSaveAndSeeOthersCommits) {
    TempStore store;
    makeRole(u"clerk"_s, u"LOGIN"_s);
    server().exec(store.location(),
                  u"GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO clerk"_s.arg(kTables.join(u", "_s)));
    signInAs(store, u"clerk"_s);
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
    post.resyncIfStale();
    EXPECT_EQ(post.recordCount(), shown + 1);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join(u'|').toStdString();
    app::destroyWindowSet();
}

}  // namespace
