// Rows put into the tables with their checks off and before the store's rules, as an import puts
// them: the rules' search of the rows in finds a row exactly when the store, its rules in place,
// refuses the same row as it comes, and with the same message.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "data/Schema.h"
#include "kit/store/sqlite/SqliteSchema.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace {

// A new file of the store's tables, made by the statements given, over the plain C API.
class File {
public:
    File(const QString& path, const QStringList& statements) {
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
        for (const QString& s : statements) EXPECT_EQ(run(s), QString()) << s.toStdString();
    }
    ~File() { sqlite3_close(db_); }

    // Empty when the statement runs, else the engine's message.
    QString run(const QString& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK) return {};
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        return message;
    }

    // The refusals a search finds: row id and the rule's message, for each rule a row breaks.
    QStringList found(const kit::sqlite::Breaches& b) {
        QStringList found;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, b.select.toUtf8().constData(), -1, &s, nullptr), SQLITE_OK)
            << b.select.toStdString() << ": " << sqlite3_errmsg(db_);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int r = 0, column = 1; r < b.rules.size(); column += 1 + int(b.rules[r++].fields.size()))
                if (sqlite3_column_int(s, column))
                    found.append(u"%1: %2"_s.arg(sqlite3_column_int64(s, 0)).arg(b.rules[r].message));
        sqlite3_finalize(s);
        return found;
    }

private:
    sqlite3* db_ = nullptr;
};

struct BreachCase {
    const char* name;
    QString table;
    QStringList earlier;  // rows accepted before it, as column lists and values
    QString row;
    QString refusal;  // the store's message; empty: accepted
};

void PrintTo(const BreachCase& c, std::ostream* os) { *os << c.name; }

const BreachCase kBreachCases[] = {
    {"a text in a number field",
     u"Tovar"_s,
     {},
     u"(TID, TCena) VALUES (1, 'дёшево')"_s,
     u"поле TCena должно быть числом"_s},
    {"a blob in a number field",
     u"Tovar"_s,
     {},
     u"(TID, \"TKol-vo\") VALUES (1, x'00ff')"_s,
     u"поле TKol-vo должно быть числом"_s},
    {"numbers and empty values", u"Tovar"_s, {}, u"(TID, TCena, TSum) VALUES (1, 12.5, NULL)"_s, {}},
    {"a text longer than its field",
     u"Tovar"_s,
     {},
     u"(TID, TEdIzm) VALUES (1, 'штука')"_s,
     u"значение поля TEdIzm длиннее 4 символов"_s},
    {"a text of its field's length in letters of two bytes", u"Tovar"_s, {}, u"(TID, TEdIzm) VALUES (1, 'штук')"_s, {}},
    {"a day that does not exist",
     u"Nakladnaya"_s,
     {},
     u"(NID, NDate) VALUES (1, '2023-02-30')"_s,
     u"Таблица Nakladnaya: в поле NDate не дата или такого дня нет"_s},
    {"a day with a time",
     u"Nakladnaya"_s,
     {},
     u"(NID, NDate) VALUES (1, '2023-02-01 10:00')"_s,
     u"Таблица Nakladnaya: в поле NDate не дата или такого дня нет"_s},
    {"a number in a day's field",
     u"Nakladnaya"_s,
     {},
     u"(NID, NDate) VALUES (1, 45000)"_s,
     u"Таблица Nakladnaya: в поле NDate не дата или такого дня нет"_s},
    {"a real day, and none",
     u"Nakladnaya"_s,
     {u"(NID, NDate) VALUES (1, NULL)"_s},
     u"(NID, NDate) VALUES (2, '2024-02-29')"_s,
     {}},
    {"a second blank key",
     u"pokupatel"_s,
     {u"(PokID) VALUES (NULL)"_s, u"(PokID) VALUES (1)"_s},
     u"(PokID, PokName1) VALUES (NULL, 'Орлов')"_s,
     u"Таблица pokupatel: запись с таким ключом (PokID) уже есть"_s},
    {"a second key of two fields with a blank",
     u"Sklad"_s,
     {u"(SID, StID) VALUES (NULL, 5)"_s},
     u"(SID, StID, SS) VALUES (NULL, 5, 1)"_s,
     u"Таблица Sklad: запись с таким ключом (SID, StID) уже есть"_s},
    {"another key of two fields with a blank",
     u"Sklad"_s,
     {u"(SID, StID) VALUES (NULL, 5)"_s},
     u"(SID, StID) VALUES (NULL, 6)"_s,
     {}},
};

class RuleBreaches : public ::testing::TestWithParam<BreachCase> {};

TEST_P(RuleBreaches, AreFoundWhereTheStoreRefusesTheRow) {
    const BreachCase& c = GetParam();
    QTemporaryDir dir;
    const auto tables = data::tables();
    File withRules(dir.filePath(u"rules.sqlite"_s), kit::sqlite::createStatements(tables, data::links()));
    File without(dir.filePath(u"bare.sqlite"_s), kit::sqlite::tableStatements(tables));
    ASSERT_EQ(without.run(u"PRAGMA ignore_check_constraints = ON"_s), QString());

    const auto insert = [&](const QString& values) { return u"INSERT INTO %1 %2"_s.arg(c.table, values); };
    for (const QString& row : c.earlier) {
        ASSERT_EQ(withRules.run(insert(row)), QString()) << row.toStdString();
        ASSERT_EQ(without.run(insert(row)), QString()) << row.toStdString();
    }
    const QString refused = withRules.run(insert(c.row));
    if (c.refusal.isEmpty())
        EXPECT_EQ(refused, QString());
    else
        EXPECT_TRUE(refused.contains(c.refusal)) << refused.toStdString();

    ASSERT_EQ(without.run(insert(c.row)), QString());
    QStringList found;
    for (const kit::sqlite::Breaches& b : kit::sqlite::breaches(tables))
        if (b.table == c.table) found += without.found(b);
    const QString row = QString::number(c.earlier.size() + 1);
    EXPECT_EQ(found, c.refusal.isEmpty() ? QStringList() : QStringList{row + u": "_s + c.refusal});
}

INSTANTIATE_TEST_SUITE_P(Rows, RuleBreaches, ::testing::ValuesIn(kBreachCases),
                         [](const auto& info) { return caseNameOf(info.param.name); });

}  // namespace
