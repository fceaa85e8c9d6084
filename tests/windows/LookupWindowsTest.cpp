// The three lookup-by-number windows over one table of their set-ups: the search and its message,
// what a failed search leaves, empty fields, what closing and reopening keeps; then what only one
// of them does: the goods lookup's join, its hint and the reset.

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "kit/ui/SpinEdit.h"
#include "search/Utpoisk1.h"
#include "search/Utpoisk2.h"
#include "search/Utpoisk3.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

// One lookup window: its controls, its message, and records of the demo data with what they show.
struct Lookup {
    const char* name;
    kit::ui::Form* (*form)();
    kit::ui::SpinEdit* (*entry)();
    QPushButton* (*search)();
    QPushButton* (*close)();
    QPushButton* (*reset)();  // none in the buyer lookup
    QList<QLabel*> (*texts)();
    QString notFound;
    QStringList captions;
    int found;
    QStringList foundTexts;
    QString emptyOneField;  // empties one shown field of the next record
    int withEmptyField;
    QStringList emptyFieldTexts;
};

void PrintTo(const Lookup& l, std::ostream* os) { *os << l.name; }

const Lookup kLookups[] = {
    {"Suppliers",
     []() -> kit::ui::Form* { return Fmpoisk1; },
     [] { return Fmpoisk1->SpinEdit1; },
     [] { return Fmpoisk1->Button1; },
     [] { return Fmpoisk1->Button2; },
     [] { return Fmpoisk1->Button3; },
     [] {
         return QList<QLabel*>{Fmpoisk1->StaticText1, Fmpoisk1->StaticText2, Fmpoisk1->StaticText3,
                               Fmpoisk1->StaticText4, Fmpoisk1->StaticText5, Fmpoisk1->StaticText6};
     },
     u"Нет поставщика с номером №"_s,
     {u"Фамилия"_s, u"Имя"_s, u"Отчество"_s, u"Адрес"_s, u"Телефон"_s, u"E-Mail"_s},
     3,
     // The e-mail is asked for as "PEmail" and found in PEMail.
     {u"Голенищев-Кутузов"_s, u"Павел"_s, u"Ильич"_s, u"г. Тула, ул. Советская, д. 31"_s, u"4872365512"_s,
      u"gk@tulazerno.ru"_s},
     u"UPDATE postavshik SET PName3 = NULL WHERE PID = 2"_s,
     2,
     {u"Белова"_s, u"Ирина"_s, u""_s, u"ул. Большая Ордынка, д. 17"_s, u"4992417730"_s, u"belova@himopt.ru"_s}},
    {"Goods",
     []() -> kit::ui::Form* { return Fmpoisk2; },
     [] { return Fmpoisk2->SpinEdit1; },
     [] { return Fmpoisk2->Button1; },
     [] { return Fmpoisk2->Button3; },
     [] { return Fmpoisk2->Button2; },
     [] {
         return QList<QLabel*>{Fmpoisk2->StaticText1, Fmpoisk2->StaticText2, Fmpoisk2->StaticText3,
                               Fmpoisk2->StaticText4, Fmpoisk2->StaticText5, Fmpoisk2->StaticText6,
                               Fmpoisk2->StaticText7, Fmpoisk2->StaticText8};
     },
     u"Нет товара с номером №"_s,
     {u"Наим-е"_s, u"Ед.изм."_s, u"Кол-во"_s, u"Цена"_s, u"Фамилия"_s, u"Имя"_s, u"Отчество"_s, u"Адрес"_s},
     1,
     // The price is a bare number, not a money amount.
     {u"Бумага офисная А4, 500 л."_s, u"пач."_s, u"200"_s, u"389,5"_s, u"Кузнецов"_s, u"Андрей"_s, u"Викторович"_s,
      u"ул. Профсоюзная, д. 45"_s},
     u"UPDATE Tovar SET TCena = NULL WHERE TID = 7"_s,
     7,
     {u"Мыло хозяйственное 72%, 200 г"_s, u"шт."_s, u"500"_s, u""_s, u"Белова"_s, u"Ирина"_s, u"Сергеевна"_s,
      u"ул. Большая Ордынка, д. 17"_s}},
    {"Buyers",
     []() -> kit::ui::Form* { return Fmpoisk3; },
     [] { return Fmpoisk3->SpinEdit1; },
     [] { return Fmpoisk3->Button1; },
     [] { return Fmpoisk3->Button2; },
     []() -> QPushButton* { return nullptr; },
     [] {
         return QList<QLabel*>{Fmpoisk3->StaticText1, Fmpoisk3->StaticText2, Fmpoisk3->StaticText3,
                               Fmpoisk3->StaticText4, Fmpoisk3->StaticText5, Fmpoisk3->StaticText6,
                               Fmpoisk3->StaticText7, Fmpoisk3->StaticText8};
     },
     u"Нет покупателя с номером №"_s,
     {u"Фамилия"_s, u"Имя"_s, u"Отчество"_s, u"Адрес"_s, u"Банк.рекв."_s, u"Форма оплаты"_s, u"Телефон"_s, u"E-Mail"_s},
     3,
     {u"Васильев"_s, u"Константин"_s, u"Игоревич"_s, u"Рязанский пр-т, д. 24, к. 2"_s, u"40702810723"_s, u"б/нал."_s,
      u"4953716690"_s, u"kvasiliev@bk.ru"_s},
     u"UPDATE pokupatel SET PokPay = NULL WHERE PokID = 12"_s,
     12,
     {u"Соколова"_s, u"Вера"_s, u"Ивановна"_s, u"ул. Арбат, д. 28"_s, u"40817811612"_s, u""_s, u"4956973031"_s,
      u"sokolova@mail.ru"_s}},
};

QStringList textsOf(const QList<QLabel*>& labels) {
    QStringList texts;
    for (QLabel* l : labels) texts.append(l->text());
    return texts;
}

void enter(kit::ui::SpinEdit* entry, const QString& typed) {
    entry->setFocus();
    entry->clear();
    typeText(entry, typed);
}

class LookupWindow : public WindowSetTest, public ::testing::WithParamInterface<Lookup> {
protected:
    // Types the number and clicks "Искать", which takes the focus from the entry; returns what was
    // said.
    QStringList search(const QString& typed) {
        const Lookup& l = GetParam();
        messages.clear();
        enter(l.entry(), typed);
        QTest::mouseClick(l.search(), Qt::LeftButton);
        EXPECT_TRUE(l.search()->hasFocus());
        return messages.texts();
    }
};

TEST_P(LookupWindow, TheFirstOpeningLooksUpZero) {
    const Lookup& l = GetParam();
    whileShown(l.form(), [&] {
        EXPECT_EQ(l.entry()->text(), u"0"_s);
        EXPECT_EQ(textsOf(l.texts()), l.captions);
        l.search()->click();
        EXPECT_EQ(messages.texts(), QStringList{l.notFound + u"0"_s});
    });
}

TEST_P(LookupWindow, FindsByNumberAndKeepsWhatItShowedWhenNothingIsFound) {
    const Lookup& l = GetParam();
    whileShown(l.form(), [&] {
        EXPECT_EQ(search(u"-5"_s), QStringList{l.notFound + u"-5"_s});
        EXPECT_EQ(textsOf(l.texts()), l.captions);

        EXPECT_EQ(search(QString::number(l.found)), QStringList{});
        EXPECT_EQ(textsOf(l.texts()), l.foundTexts);

        // A failed search leaves the values of the last record found; text that is no whole
        // number looks for 0.
        EXPECT_EQ(search(u"777"_s), QStringList{l.notFound + u"777"_s});
        EXPECT_EQ(search(u"3,5"_s), QStringList{l.notFound + u"0"_s});
        EXPECT_EQ(textsOf(l.texts()), l.foundTexts);
        EXPECT_EQ(l.entry()->text(), u"3,5"_s);
    });
    // Closing and reopening keeps the entry and the values; the closing button closes.
    whileShown(l.form(), [&] {
        EXPECT_EQ(l.entry()->text(), u"3,5"_s);
        EXPECT_EQ(textsOf(l.texts()), l.foundTexts);
        l.close()->click();
        EXPECT_FALSE(l.form()->isVisible());
    });
}

// An empty field shows an empty text; the fields after it are filled all the same.
TEST_P(LookupWindow, ARecordWithAnEmptyFieldShowsItsOtherFields) {
    const Lookup& l = GetParam();
    store.exec(l.emptyOneField);
    whileShown(l.form(), [&] {
        EXPECT_EQ(search(QString::number(l.withEmptyField)), QStringList{});
        EXPECT_EQ(textsOf(l.texts()), l.emptyFieldTexts);
    });
}

// Enter in the entry is refused there and presses no button: nothing is searched.
TEST_P(LookupWindow, EnterInTheEntryStartsNoSearch) {
    const Lookup& l = GetParam();
    whileShown(l.form(), [&] {
        enter(l.entry(), u"7"_s);
        QTest::keyClick(l.entry(), Qt::Key_Return);
        EXPECT_TRUE(messages.messages.isEmpty());
        for (QPushButton* b : l.form()->findChildren<QPushButton*>())
            EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    });
}

INSTANTIATE_TEST_SUITE_P(Windows, LookupWindow, ::testing::ValuesIn(kLookups),
                         [](const auto& info) { return std::string(info.param.name); });

using GoodsLookup = WindowSetTest;

TEST_F(GoodsLookup, AGoodsItemWhoseSupplierIsMissingIsNotFound) {
    ASSERT_EQ(store.count(u"Tovar"_s, u"TID = 38 AND TPID NOT IN (SELECT PID FROM postavshik)"_s), 1);
    whileShown(Fmpoisk2, [&] {
        enter(Fmpoisk2->SpinEdit1, u"38"_s);
        Fmpoisk2->Button1->click();
        EXPECT_EQ(messages.texts(), QStringList{u"Нет товара с номером №38"_s});
    });
}

// The join is run again at each opening; the entry, the values and the hint stay as they were left.
TEST_F(GoodsLookup, FindsGoodsAndSuppliersEnteredSinceStartUpAtTheNextOpening) {
    whileShown(Fmpoisk2, [&] {
        enter(Fmpoisk2->SpinEdit1, u"41"_s);
        Fmpoisk2->Button1->click();
        store.exec(
            u"INSERT INTO postavshik (PID, PName1, PName2, PName3, PAdress) VALUES (11, 'Руднев', 'Олег', "
            u"'Ильич', 'ул. Речная, д. 2')"_s);
        store.exec(
            u"INSERT INTO Tovar (TID, TName, TEdIzm, \"TKol-vo\", TCena, TPID) "
            u"VALUES (41, 'Линейка 30 см', 'шт.', 50, 1e20, 11)"_s);
        Fmpoisk2->Button1->click();
        EXPECT_EQ(messages.texts(), (QStringList{u"Нет товара с номером №41"_s, u"Нет товара с номером №41"_s}));
    });
    messages.clear();
    whileShown(Fmpoisk2, [&] {
        EXPECT_EQ(Fmpoisk2->SpinEdit1->text(), u"41"_s);
        EXPECT_TRUE(Fmpoisk2->Label2->isVisibleTo(Fmpoisk2));
        EXPECT_EQ(Fmpoisk2->StaticText1->text(), u"Наим-е"_s);
        Fmpoisk2->Button1->click();
        EXPECT_TRUE(messages.messages.isEmpty());
        EXPECT_EQ(Fmpoisk2->StaticText1->text(), u"Линейка 30 см"_s);
        EXPECT_EQ(Fmpoisk2->StaticText4->text(), u"100000000000000000000"_s);
        EXPECT_EQ(Fmpoisk2->StaticText5->text(), u"Руднев"_s);
    });
}

// The hint shows at every change of the entry and only the reset hides it, as its last step.
TEST_F(GoodsLookup, TheHintShowsAtEveryChangeOfTheEntryAndTheResetHidesIt) {
    const auto hint = [] { return Fmpoisk2->Label2->isVisibleTo(Fmpoisk2); };
    whileShown(Fmpoisk2, [&] {
        EXPECT_FALSE(hint());
        QTest::keyClick(Fmpoisk2->SpinEdit1, Qt::Key_Up);
        EXPECT_TRUE(hint());
        Fmpoisk2->Button2->click();
        EXPECT_FALSE(hint());
        Fmpoisk2->SpinEdit1->setValue(1);
        EXPECT_TRUE(hint());
        Fmpoisk2->Button1->click();
        EXPECT_TRUE(hint());
    });
    whileShown(Fmpoisk2, [&] {
        EXPECT_TRUE(hint());
        Fmpoisk2->Button2->click();
        EXPECT_FALSE(hint());
        // With the entry already at 0 the reset changes no text and the hint stays hidden too.
        Fmpoisk2->Button2->click();
        EXPECT_FALSE(hint());
    });
    whileShown(Fmpoisk2, [&] { EXPECT_FALSE(hint()); });
}

// "Отмена" sets the entry to 0 and the value texts back to their captions.
using LookupReset = LookupWindow;

TEST_P(LookupReset, SetsTheEntryToZeroAndTheCaptionsBack) {
    const Lookup& l = GetParam();
    whileShown(l.form(), [&] {
        search(QString::number(l.found));
        ASSERT_EQ(textsOf(l.texts()), l.foundTexts);
        l.reset()->click();
        EXPECT_EQ(l.entry()->text(), u"0"_s);
        EXPECT_EQ(textsOf(l.texts()), l.captions);
    });
}

INSTANTIATE_TEST_SUITE_P(WindowsWithAReset, LookupReset, ::testing::ValuesIn(kLookups, kLookups + 2),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
