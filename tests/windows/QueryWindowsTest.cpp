// The two query windows: their initial joins and columns, the filters with their bound values,
// what an entry that is no number leaves, and what closing and reopening keeps.

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/QueryCursor.h"
#include "search/Utzappost.h"
#include "search/Utzaptovar.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;
using kit::ui::MessageKind;

namespace {

// The values of one field in every row of the cursor, in its order.
QStringList column(kit::QueryCursor* q, const QString& field) {
    QStringList values;
    if (!q->isActive()) return values;
    for (q->first(); !q->eof(); q->next()) values.append(q->fieldByName(field).displayText());
    return values;
}

// Rows of an unordered result, put in the order of their numbers for comparing.
QStringList byNumber(QStringList numbers) {
    std::sort(numbers.begin(), numbers.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return numbers;
}

QStringList titles(kit::DBGrid* grid) {
    QStringList list;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        list.append(grid->isColumnHidden(c) ? u"(hidden)"_s : grid->model()->headerData(c, Qt::Horizontal).toString());
    return list;
}

void filter(QLineEdit* edit, QPushButton* ok, const QString& text) {
    edit->setText(text);
    ok->click();
}

class SupplierGoodsQuery : public WindowSetTest {
protected:
    QStringList goods() { return column(Fmzappost->Query1, u"TID"_s); }
    int shownRows() { return Fmzappost->DBGrid1->model()->rowCount(); }
};

TEST_F(SupplierGoodsQuery, ListsEveryGoodsItemWithItsSupplierByNumber) {
    // Last in the order of the goods numbers, first in the order of the suppliers.
    store.exec(u"INSERT INTO Tovar (TID, TName, TPID) VALUES (41, 'Линейка 30 см', 1)"_s);
    whileShown(Fmzappost, [&] {
        EXPECT_EQ(titles(Fmzappost->DBGrid1),
                  (QStringList{u"№поставщика"_s, u"Фамилия"_s, u"Имя"_s, u"Отчество"_s, u"Адрес"_s, u"Телефон"_s,
                               u"Банк.рекв."_s, u"E-Mail"_s, u"№товара"_s, u"Наим-е товара"_s, u"Ед.изм."_s,
                               u"Кол-во"_s, u"Цена"_s, u"(hidden)"_s, u"Сумма"_s}));
        const QStringList suppliers = column(Fmzappost->Query1, u"PID"_s);
        EXPECT_EQ(suppliers.size(),
                  store.scalar(u"SELECT count(*) FROM Tovar JOIN postavshik ON TPID = PID"_s).toInt());
        EXPECT_FALSE(goods().contains(u"38"_s));  // its supplier does not exist
        QList<int> numbers;
        for (const QString& s : suppliers) numbers.append(s.toInt());
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        EXPECT_EQ(Fmzappost->Button2->text(), u"OK"_s);  // Latin letters
        EXPECT_EQ(Fmzappost->Button3->text(), u"ОК"_s);  // Cyrillic letters
    });
}

// The sum is the quantity times the price, an empty one reading as 0; the stored TSum is not read.
TEST_F(SupplierGoodsQuery, SumIsQuantityTimesPriceWithEmptyValuesAsZero) {
    store.exec(u"UPDATE Tovar SET TSum = 1"_s);
    store.exec(u"UPDATE Tovar SET \"TKol-vo\" = NULL WHERE TID = 39"_s);
    ASSERT_EQ(store.count(u"Tovar"_s, u"TID = 40 AND TCena IS NULL"_s), 1);
    whileShown(Fmzappost, [&] {
        const QStringList ids = goods();
        const QStringList sums = column(Fmzappost->Query1, u"TSum"_s);
        EXPECT_EQ(sums[ids.indexOf(u"1"_s)], u"77900,00\u00A0₽"_s);
        EXPECT_EQ(sums[ids.indexOf(u"39"_s)], u"0,00\u00A0₽"_s);
        EXPECT_EQ(sums[ids.indexOf(u"40"_s)], u"0,00\u00A0₽"_s);
    });
}

// The price is bound as a number: written with a point, blanks around it ignored, compared by value.
TEST_F(SupplierGoodsQuery, PriceFilterComparesTheNumberWithThePrice) {
    store.exec(u"UPDATE Tovar SET TCena = 100.00 WHERE TID IN (3, 26)"_s);
    struct Case {
        const char* name;
        QString price;
        QStringList goods;
    };
    const Case cases[] = {
        {"a whole number matches a price with decimals", u"100"_s, {u"3"_s, u"26"_s}},
        {"blanks, a sign and decimals", u"  +100.00 "_s, {u"3"_s, u"26"_s}},
        {"a fraction", u"389.5"_s, {u"1"_s}},
        {"a price nobody has", u"100.01"_s, {}},
    };
    whileShown(Fmzappost, [&] {
        for (const Case& c : cases) {
            filter(Fmzappost->Edit1, Fmzappost->Button2, c.price);
            EXPECT_EQ(byNumber(goods()), c.goods) << c.name;
            EXPECT_EQ(shownRows(), c.goods.size()) << c.name;
            EXPECT_TRUE(messages.messages.isEmpty()) << c.name;
        }
    });
}

// A price that is no number: the cursor stays closed, the error goes to the general error box, the
// grid is empty until a later filter succeeds. An empty entry is told that no number was typed.
TEST_F(SupplierGoodsQuery, APriceThatIsNoNumberLeavesTheGridEmpty) {
    const std::pair<QString, QString> cases[] = {
        {u"2,5"_s, u"«2,5» — неправильное число"_s},
        {u""_s, u"Не введено число для запроса"_s},
        {u"  "_s, u"Не введено число для запроса"_s},
        {u"сто"_s, u"«сто» — неправильное число"_s},
    };
    whileShown(Fmzappost, [&] {
        for (const auto& [price, said] : cases) {
            messages.clear();
            filter(Fmzappost->Edit1, Fmzappost->Button2, price);
            ASSERT_EQ(messages.messages.size(), 1) << price.toStdString();
            EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
            EXPECT_TRUE(messages.messages[0].text.startsWith(said)) << messages.messages[0].text.toStdString();
            EXPECT_FALSE(Fmzappost->Query1->isActive());
            EXPECT_EQ(shownRows(), 0);
        }
    });
    whileShown(Fmzappost, [&] {
        EXPECT_EQ(shownRows(), 0);
        filter(Fmzappost->Edit1, Fmzappost->Button2, u"389.5"_s);
        EXPECT_EQ(shownRows(), 1);
    });
}

TEST_F(SupplierGoodsQuery, SurnameFilterMatchesTheWholeSurnameAsTyped) {
    struct Case {
        const char* name;
        QString surname;
        int goods;
    };
    const int counted = store.scalar(u"SELECT count(*) FROM postavshik JOIN Tovar ON TPID = PID"_s).toInt();
    const Case cases[] = {
        {"the whole surname", u"Кузнецов"_s, 6},
        {"a beginning", u"Кузн"_s, 0},
        {"a blank after it", u"Кузнецов "_s, 0},
        {"quotes and a semicolon", u"'; DELETE FROM tovar; --"_s, 0},
        {"a condition in quotes", u"Кузнецов' OR '1'='1"_s, 0},
        {"a double quote", u"\" OR 1=1 --"_s, 0},
    };
    whileShown(Fmzappost, [&] {
        for (const Case& c : cases) {
            filter(Fmzappost->Edit2, Fmzappost->Button3, c.surname);
            EXPECT_EQ(goods().size(), c.goods) << c.name;
            EXPECT_TRUE(messages.messages.isEmpty()) << c.name;
        }
    });
    EXPECT_EQ(store.scalar(u"SELECT count(*) FROM postavshik JOIN Tovar ON TPID = PID"_s).toInt(), counted);
}

// Each filter starts from the whole join; the last one stays across closing and reopening.
TEST_F(SupplierGoodsQuery, ASurnameFilterAfterAPriceFilterShowsEveryPriceAndStaysOnReopening) {
    whileShown(Fmzappost, [&] {
        filter(Fmzappost->Edit1, Fmzappost->Button2, u"18.90"_s);
        EXPECT_EQ(goods(), QStringList{u"2"_s});
        filter(Fmzappost->Edit2, Fmzappost->Button3, u"Кузнецов"_s);
        EXPECT_EQ(byNumber(goods()), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
    });
    whileShown(Fmzappost, [&] {
        EXPECT_EQ(goods().size(), 6);
        EXPECT_EQ(shownRows(), 6);
        EXPECT_EQ(Fmzappost->Edit1->text(), u"18.90"_s);
        EXPECT_EQ(Fmzappost->Edit2->text(), u"Кузнецов"_s);
    });
}

class GoodsWarehouseQuery : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        store.exec(u"UPDATE Sklad SET SSum = NULL"_s);
        // Stored in warehouse order, which is not the order of the goods numbers.
        const std::tuple<int, int, double> sums[] = {{1, 5, 500}, {1, 1, 500.01}, {1, 37, 700}, {2, 12, 0},
                                                     {3, 7, -3},  {3, 21, 0.01},  {2, 13, 1e6}};
        for (const auto& [sid, tid, sum] : sums)
            store.exec(u"UPDATE Sklad SET SSum = ? WHERE SID = ? AND StID = ?"_s, {sum, sid, tid});
    }

    QStringList goods() { return column(Fmzaptovar->Query1, u"TID"_s); }
};

TEST_F(GoodsWarehouseQuery, ListsEveryGoodsItemWithItsWarehouseRowsByNumber) {
    whileShown(Fmzaptovar, [&] {
        EXPECT_EQ(titles(Fmzaptovar->DBGrid1),
                  (QStringList{u"№товара"_s, u"Наименование"_s, u"Ед.изм."_s, u"Кол-во поставки"_s, u"Текущая цена"_s,
                               u"№поставщика"_s, u"№склада"_s, u"Площадь склада, м.кв."_s, u"Кол-во товара на складе"_s,
                               u"Отпускная цена"_s, u"Сумма"_s}));
        const QStringList ids = goods();
        EXPECT_EQ(ids.size(), store.scalar(u"SELECT count(*) FROM Tovar JOIN Sklad ON TID = StID"_s).toInt());
        EXPECT_FALSE(ids.contains(u"45"_s));  // a warehouse row of goods that do not exist
        QList<int> numbers;
        for (const QString& s : ids) numbers.append(s.toInt());
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    });
}

// Only sums strictly above the minimum pass, in the order of the goods numbers.
TEST_F(GoodsWarehouseQuery, MinimumFilterShowsTheGreaterSumsInGoodsOrder) {
    struct Case {
        const char* name;
        QString minimum;
        QStringList goods;
    };
    const Case cases[] = {
        {"a sum equal to the minimum is left out", u"500"_s, {u"1"_s, u"13"_s, u"37"_s}},
        {"zero shows the sums above zero", u"0"_s, {u"1"_s, u"5"_s, u"13"_s, u"21"_s, u"37"_s}},
        {"a negative minimum with blanks", u" -3.5 "_s, {u"1"_s, u"5"_s, u"7"_s, u"12"_s, u"13"_s, u"21"_s, u"37"_s}},
        {"a minimum nobody exceeds", u"1000000"_s, {}},
    };
    whileShown(Fmzaptovar, [&] {
        for (const Case& c : cases) {
            filter(Fmzaptovar->Edit1, Fmzaptovar->Button1, c.minimum);
            EXPECT_EQ(goods(), c.goods) << c.name;
            EXPECT_EQ(Fmzaptovar->DBGrid1->model()->rowCount(), c.goods.size()) << c.name;
            EXPECT_TRUE(messages.messages.isEmpty()) << c.name;
        }
    });
}

TEST_F(GoodsWarehouseQuery, AMinimumWithACommaIsRefusedAndTheLastFilterStaysOnReopening) {
    whileShown(Fmzaptovar, [&] {
        filter(Fmzaptovar->Edit1, Fmzaptovar->Button1, u"2,5"_s);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
        EXPECT_TRUE(messages.messages[0].text.startsWith(u"«2,5» — неправильное число"_s));
        EXPECT_EQ(Fmzaptovar->DBGrid1->model()->rowCount(), 0);
        filter(Fmzaptovar->Edit1, Fmzaptovar->Button1, u"500"_s);
    });
    whileShown(Fmzaptovar, [&] {
        EXPECT_EQ(goods(), (QStringList{u"1"_s, u"13"_s, u"37"_s}));
        EXPECT_EQ(Fmzaptovar->Edit1->text(), u"500"_s);
    });
}

// Enter in an entry presses no button: no filter runs, so an entry that is no number says nothing.
TEST_F(SupplierGoodsQuery, EnterInAnEntryRunsNoFilterInEitherQueryWindow) {
    const std::pair<kit::ui::Form*, QList<QLineEdit*>> windows[] = {
        {Fmzappost, {Fmzappost->Edit1, Fmzappost->Edit2}},
        {Fmzaptovar, {Fmzaptovar->Edit1}},
    };
    for (const auto& [form, edits] : windows) {
        whileShown(form, [&] {
            for (QLineEdit* edit : edits) {
                edit->setFocus();
                edit->setText(u"нет"_s);
                QTest::keyClick(edit, Qt::Key_Return);
            }
            EXPECT_TRUE(messages.messages.isEmpty()) << form->windowTitle().toStdString();
            for (QPushButton* b : form->findChildren<QPushButton*>())
                EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
        });
    }
}

}  // namespace
