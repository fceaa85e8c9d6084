// What the server refuses is said in Russian, by the server's code; its own words come at most as a
// detail in brackets, and a read that fails never says that a change was not written.

#include <gtest/gtest.h>

#include <functional>

#include "PgRelay.h"
#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/TableCursor.h"
#include "kit/store/postgres/PgConnection.h"
#include "kit/store/postgres/PgSchema.h"
#include "support/PgServer.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

PgServer& server() { return PgServer::instance(); }

// The text of what the call throws; empty when it throws nothing.
QString thrown(const std::function<void()>& call) {
    try {
        call();
    } catch (const kit::DatabaseError& e) {
        return e.text();
    }
    return {};
}

QString readQuery(const QString& sql) {
    return thrown([&] {
        kit::QueryCursor q(nullptr, data::kAlias);
        q.setSql({sql});
        q.open();
        q.recordCount();
    });
}

// A database in a code page, as an earlier version made them; the program's tables in it.
void signInToACodePage() {
    server().exec(server().uri(u"postgres"_s),
                  u"CREATE DATABASE office_1251 OWNER %1 TEMPLATE template0 ENCODING 'WIN1251' LOCALE_PROVIDER libc "
                  u"LC_COLLATE 'C' LC_CTYPE 'C'"_s.arg(PgServer::kOwner));
    const QString uri = server().uri(u"office_1251"_s, PgServer::kOwner);
    for (const QString& statement : kit::postgres::createStatements(u"public"_s, data::tables(), data::links()))
        server().exec(uri + u"&client_encoding=UTF8"_s, statement);
    kit::aliases::define(data::kAlias, uri);
}

struct Said {
    const char* name;
    std::function<QString(TempStore&)> provoke;  // the text the clerk is shown
    QString said;
    QString serversWords = {};  // shown only in brackets, if at all
};

void PrintTo(const Said& s, std::ostream* os) { *os << s.name; }

const Said kSaid[] = {
    {"DivisionByZero", [](TempStore&) { return readQuery(u"select PID / 0 as x from postavshik"_s); },
     u"Запрос: не удалось выполнить: деление на ноль"_s, u"division by zero"_s},
    {"ACodeWithoutWordsOfItsOwnIsSaidByItsClass",
     [](TempStore&) { return readQuery(u"select (select PID from postavshik) as x from postavshik"_s); },
     u"подзапрос вернул больше одной строки (more than one row returned by a subquery"_s},
    {"ALetterTheCodePageLacks",
     [](TempStore&) {
         signInToACodePage();
         return thrown([] {
             kit::TableCursor suppliers(nullptr, u"postavshik.DB"_s, data::kAlias);
             suppliers.open();
             suppliers.append();
             suppliers.fieldByName(u"PName1"_s).setValue(u"Ли 李"_s);
             suppliers.post();
         });
     },
     u"Таблица postavshik: в тексте есть знак, которого нет в кодировке базы данных"_s, u"WIN1251"_s},
    {"AReadWithoutTheRight",
     [](TempStore& s) {
         server().exec(server().uri(u"postgres"_s), u"CREATE ROLE no_buyers LOGIN"_s);
         // Writes to every table, as start-up asks, but may not read the buyers.
         const QString owner = server().asRole(s.location(), PgServer::kOwner);
         kit::postgres::grantRights(kit::engine(), owner, u"no_buyers"_s, kit::postgres::Access::ReadWrite);
         server().exec(owner, u"REVOKE SELECT ON pokupatel FROM no_buyers"_s);
         kit::aliases::define(data::kAlias, server().uri(PgServer::databaseOf(s.location()), u"no_buyers"_s));
         return readQuery(u"select * from pokupatel"_s);
     },
     u"нет права на это действие (его даёт владелец базы данных)"_s, u"permission denied"_s},
    {"AReadWhoseConnectionIsCut",
     [](TempStore& s) {
         PgRelay relay(server().cluster().socketPath());
         kit::aliases::define(data::kAlias, relay.uri(PgServer::databaseOf(s.location()), PgServer::kClerk));
         kit::TableCursor suppliers(nullptr, u"postavshik.DB"_s, data::kAlias);
         suppliers.open();
         relay.cutAt("SELECT", PgRelay::Moment::BeforeSending);
         return thrown([&] { suppliers.last(); });
     },
     u"Таблица postavshik: связь с сервером потеряна"_s},
};

class ServerSays : public ::testing::TestWithParam<Said> {};

TEST_P(ServerSays, InRussianWithItsOwnWordsAtMostInBrackets) {
    const Said& s = GetParam();
    TempStore store(TempStore::Content::Demo, true);
    const QString text = s.provoke(store);
    EXPECT_TRUE(text.contains(s.said)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"не записано"_s) && !s.said.contains(u"не записано"_s)) << text.toStdString();
    if (!s.serversWords.isEmpty()) {
        const qsizetype words = text.indexOf(s.serversWords);
        EXPECT_TRUE(words < 0 || text.lastIndexOf(u'(', words) >= 0) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerSays, ::testing::ValuesIn(kSaid),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
