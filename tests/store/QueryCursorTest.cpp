// A query cursor: its statement is checked when it opens, with the store's own words for what is
// wrong; its result is made at its first read and held from then on.

#include <gtest/gtest.h>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/QueryCursor.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

struct Refusal {
    const char* name;
    QString sql;
    QString text;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// The engine's own words differ between the data file and the server.
QString engineWords(const QString& onFile, const QString& onServer) { return kStoresOnServer ? onServer : onFile; }

class QueryRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(QueryRefusals, AreRaisedWhenTheCursorOpens) {
    TempStore store;
    kit::QueryCursor q(nullptr, data::kAlias);
    q.setSql({GetParam().sql});
    try {
        q.open();
        FAIL() << "opened";
    } catch (const kit::DatabaseError& e) {
        EXPECT_EQ(e.text(), GetParam().text);
    }
    EXPECT_FALSE(q.isActive());
    EXPECT_EQ(store.count(u"postavshik"_s), 10);
}

const Refusal kRefusals[] = {
    {"NotASelect", u"delete from postavshik"_s, u"Запрос: запрос должен быть одной командой выборки (SELECT)"_s},
    {"TwoStatements", u"select * from postavshik; delete from postavshik"_s,
     u"Запрос: запрос должен быть одной командой выборки (SELECT)"_s},
    {"TwoParameters", u"select * from postavshik where PID = ? or PID = ?"_s,
     u"Запрос: у запроса может быть только один параметр"_s},
    {"SyntaxError", u"selec * from postavshik"_s,
     engineWords(u"Запрос: ошибка в тексте запроса: синтаксическая ошибка (near \"selec\": syntax error)"_s,
                 u"Запрос: ошибка в тексте запроса: синтаксическая ошибка (syntax error at or near \"selec\")"_s)},
    {"UnknownColumn", u"select PNameX from postavshik"_s,
     engineWords(u"Запрос: ошибка в тексте запроса: нет поля PNameX"_s,
                 u"Запрос: ошибка в тексте запроса: нет поля pnamex"_s)},
    {"UnknownTable", u"select * from postavshiki"_s, u"Запрос: ошибка в тексте запроса: нет таблицы postavshiki"_s},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Opening costs no more than preparing: the rows are those of the moment of the first read.
TEST(QueryResult, IsMadeAtItsFirstReadAndHeldUntilClosed) {
    TempStore store;
    kit::QueryCursor q(nullptr, data::kAlias);
    q.setSql({u"select * from postavshik"_s});
    q.open();
    store.exec(u"DELETE FROM postavshik WHERE PID NOT IN (SELECT TPID FROM Tovar WHERE TPID IS NOT NULL)"_s);
    const int atFirstRead = store.count(u"postavshik"_s);
    EXPECT_EQ(q.recordCount(), atFirstRead);
    store.exec(u"INSERT INTO postavshik (PID) VALUES (1000)"_s);
    EXPECT_EQ(q.recordCount(), atFirstRead);
    q.close();
    q.open();
    EXPECT_EQ(q.recordCount(), atFirstRead + 1);
}

// What the engine remarks on its way (a server's notices) is no message for the clerk's terminal.
TEST(QueryResult, IsMadeAndDroppedWithoutRemarks) {
    TempStore store;
    kit::QueryCursor q(nullptr, data::kAlias);
    q.setSql({u"select * from postavshik"_s});
    ::testing::internal::CaptureStderr();
    q.open();
    const int rows = q.recordCount();
    q.close();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(rows, 10);
}

}  // namespace
