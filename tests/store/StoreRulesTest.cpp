// The rules the store itself enforces: unique keys, links that refuse deletes and key changes,
// orphans accepted, table names in any letter case.

#include <gtest/gtest.h>

#include <functional>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

using Values = QList<std::pair<QString, QVariant>>;

void insertRow(const QString& table, const Values& values) {
    kit::TableCursor c(nullptr, table, data::kAlias);
    c.open();
    c.append();
    for (const auto& [name, value] : values) c.fieldByName(name).setValue(value);
    c.post();
}

void seek(kit::TableCursor& c, const QString& field, const QVariant& value) {
    for (c.first(); !c.eof(); c.next())
        if (c.fieldByName(field).value() == value) return;
    FAIL() << "no row with " << field.toStdString() << " = " << value.toString().toStdString();
}

void deleteRow(const QString& table, const QString& field, const QVariant& value) {
    kit::TableCursor c(nullptr, table, data::kAlias);
    c.open();
    seek(c, field, value);
    c.remove();
}

void changeValue(const QString& table, const QString& field, const QVariant& from, const QVariant& to) {
    kit::TableCursor c(nullptr, table, data::kAlias);
    c.open();
    seek(c, field, from);
    c.edit();
    c.fieldByName(field).setValue(to);
    c.post();
}

struct RuleCase {
    const char* name;
    std::function<void()> act;
    QString refusal;                        // empty: the change is accepted
    std::function<void(TempStore&)> check;  // what is on disk afterwards
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class StoreRules : public ::testing::TestWithParam<RuleCase> {
protected:
    // Two suppliers, one with a goods item held in a warehouse and sold on an invoice to a buyer.
    void SetUp() override {
        store.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (1, 'Иванов'), (2, 'Петров')"_s);
        store.exec(u"INSERT INTO Tovar (TID, TName, TPID) VALUES (10, 'Бумага', 1)"_s);
        store.exec(u"INSERT INTO Sklad (SID, StID, SS) VALUES (1, 10, 50)"_s);
        store.exec(u"INSERT INTO pokupatel (PokID, PokName1) VALUES (5, 'Орлов')"_s);
        store.exec(u"INSERT INTO Nakladnaya (NID, NpokID, NtID) VALUES (100, 5, 10)"_s);
    }
    TempStore store{TempStore::Content::Empty};
};

TEST_P(StoreRules, RefusesOrAcceptsAndWritesNothingOnRefusal) {
    const RuleCase& c = GetParam();
    if (c.refusal.isEmpty()) {
        EXPECT_NO_THROW(c.act());
    } else {
        try {
            c.act();
            ADD_FAILURE() << "the store accepted the change";
        } catch (const kit::DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(c.refusal)) << e.text().toStdString();
        }
    }
    c.check(store);
}

const RuleCase kRuleCases[] = {
    {"DuplicateKey",
     [] {
         insertRow(u"postavshik.DB"_s, {{u"PID"_s, 1}, {u"PName1"_s, u"Сидоров"_s}});
     },
     u"Таблица postavshik: запись с таким ключом (PID) уже есть"_s,
     [](TempStore& s) {
         EXPECT_EQ(s.count(u"postavshik"_s), 2);
         EXPECT_EQ(s.scalar(u"SELECT PName1 FROM postavshik WHERE PID = 1"_s).toString(), u"Иванов"_s);
     }},
    {"SecondBlankKey",
     [] {
         insertRow(u"pokupatel.DB"_s, {{u"PokName1"_s, u"Первый"_s}});
         insertRow(u"pokupatel.DB"_s, {{u"PokName1"_s, u"Второй"_s}});
     },
     u"Таблица pokupatel: запись с таким ключом (PokID) уже есть"_s,
     [](TempStore& s) {
         EXPECT_EQ(s.count(u"pokupatel"_s, u"PokID IS NULL"_s), 1);
         EXPECT_EQ(s.scalar(u"SELECT PokName1 FROM pokupatel WHERE PokID IS NULL"_s).toString(), u"Первый"_s);
     }},
    {"WarehouseKeyIsBothFields",
     [] {
         insertRow(u"Sklad.DB"_s, {{u"SID"_s, 1}, {u"StID"_s, 11}});
         insertRow(u"Sklad.DB"_s, {{u"SID"_s, 1}, {u"StID"_s, 10}});
     },
     u"Таблица Sklad: запись с таким ключом (SID, StID) уже есть"_s,
     [](TempStore& s) { EXPECT_EQ(s.count(u"Sklad"_s, u"SID = 1"_s), 2); }},
    {"SupplierWithGoodsCannotGo", [] { deleteRow(u"postavshik.DB"_s, u"PID"_s, 1.0); },
     u"Таблица postavshik: запись нельзя удалить, пока на неё ссылаются записи таблицы Tovar"_s,
     [](TempStore& s) { EXPECT_EQ(s.count(u"postavshik"_s, u"PID = 1"_s), 1); }},
    {"SupplierGoesOnceGoodsAreGone",
     [] {
         deleteRow(u"Nakladnaya.DB"_s, u"NID"_s, 100.0);
         deleteRow(u"Sklad.DB"_s, u"SID"_s, 1.0);
         deleteRow(u"Tovar.DB"_s, u"TID"_s, 10.0);
         deleteRow(u"postavshik.DB"_s, u"PID"_s, 1.0);
     },
     {},
     [](TempStore& s) { EXPECT_EQ(s.count(u"postavshik"_s), 1); }},
    {"BuyerWithInvoicesCannotGo", [] { deleteRow(u"pokupatel.DB"_s, u"PokID"_s, 5.0); },
     u"Таблица pokupatel: запись нельзя удалить, пока на неё ссылаются записи таблицы Nakladnaya (поле NpokID)"_s,
     [](TempStore& s) { EXPECT_EQ(s.count(u"pokupatel"_s), 1); }},
    {"BuyerGoesOnceInvoicesAreGone",
     [] {
         deleteRow(u"Nakladnaya.DB"_s, u"NID"_s, 100.0);
         deleteRow(u"pokupatel.DB"_s, u"PokID"_s, 5.0);
     },
     {},
     [](TempStore& s) { EXPECT_EQ(s.count(u"pokupatel"_s), 0); }},
    {"GoodsInWarehouseCannotGo",
     [] {
         deleteRow(u"Nakladnaya.DB"_s, u"NID"_s, 100.0);
         deleteRow(u"Tovar.DB"_s, u"TID"_s, 10.0);
     },
     u"Таблица Tovar: запись нельзя удалить, пока на неё ссылаются записи таблицы Sklad (поле StID)"_s,
     [](TempStore& s) { EXPECT_EQ(s.count(u"Tovar"_s), 1); }},
    {"GoodsOnInvoiceCannotGo",
     [] {
         deleteRow(u"Sklad.DB"_s, u"SID"_s, 1.0);
         deleteRow(u"Tovar.DB"_s, u"TID"_s, 10.0);
     },
     u"Таблица Tovar: запись нельзя удалить, пока на неё ссылаются записи таблицы Nakladnaya (поле NtID)"_s,
     [](TempStore& s) { EXPECT_EQ(s.count(u"Tovar"_s), 1); }},
    {"KeyNamedByChildrenCannotChange", [] { changeValue(u"Tovar.DB"_s, u"TID"_s, 10.0, 11.0); },
     u"Таблица Tovar: номер TID нельзя изменить"_s,
     [](TempStore& s) { EXPECT_EQ(s.count(u"Tovar"_s, u"TID = 10"_s), 1); }},
    {"KeyNamedByNoChildCanChange",
     [] { changeValue(u"postavshik.DB"_s, u"PID"_s, 2.0, 3.0); },
     {},
     [](TempStore& s) { EXPECT_EQ(s.count(u"postavshik"_s, u"PID = 3"_s), 1); }},
    {"OrphanChildAccepted",
     [] {
         insertRow(u"Tovar.DB"_s, {{u"TID"_s, 11}, {u"TPID"_s, 999}});
     },
     {},
     [](TempStore& s) { EXPECT_EQ(s.count(u"Tovar"_s, u"TPID = 999"_s), 1); }},
    {"WarehouseAndInvoiceDeletesNeverRefused",
     [] {
         deleteRow(u"Sklad.DB"_s, u"SID"_s, 1.0);
         deleteRow(u"Nakladnaya.DB"_s, u"NID"_s, 100.0);
     },
     {},
     [](TempStore& s) { EXPECT_EQ(s.count(u"Sklad"_s) + s.count(u"Nakladnaya"_s), 0); }},
    {"TableNamesInAnyLetterCase",
     [] {
         insertRow(u"TOVAR.db"_s, {{u"TID"_s, 12}});
         insertRow(u"tovar"_s, {{u"tid"_s, 13}});
         kit::TableCursor c(nullptr, u"Tovar.DB"_s, data::kAlias);
         c.open();
         EXPECT_EQ(c.recordCount(), 3);
     },
     {},
     [](TempStore& s) { EXPECT_EQ(s.count(u"Tovar"_s), 3); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreRules, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
