// The goods window: the line sum, the unit-of-measure list, its rules, the delete refusal, and
// what closing and reopening keeps.

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "editing/Uttovar.h"
#include "kit/dbcontrols/DBComboBox.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/Formats.h"
#include "kit/store/TableCursor.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

// The space before the rouble sign is a no-break one, so an ordinary space here would make every
// comparison fail. The amount is 4 × 2.5, the quantity and price that SetUp gives goods 1.
const QString kMoney10 = u"10,00\u00A0₽"_s;
const QString kMoney0 = u"0,00\u00A0₽"_s;

// Tests work the window's controls and its cursor, then ask the store by SQL, so a value that is
// merely shown can be told from one that was written.
class GoodsWindow : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        // The stored sum of 123 disagrees with 4 × 2.5 = 10 on purpose: a window that read TSum
        // instead of computing would show the wrong amount, and one that wrote it would lose the
        // 123.
        store.exec(u"UPDATE Tovar SET \"TKol-vo\" = 4, TCena = 2.5, TSum = 123 WHERE TID = 1"_s);
        // The update went to the store directly, past the cursor, which must take it in before a
        // test reads through it.
        Fmtovar->tovar->resyncIfStale();
    }

    // Walks the records from the first and stops on the matching one. Leaving the current record
    // settles it, so a pending edit is posted by this call; the unit list test relies on that.
    void moveToGoods(double tid) {
        kit::TableCursor* t = Fmtovar->tovar;
        for (t->first(); !t->eof(); t->next())
            if (Fmtovar->tovarTID->asFloat() == tid) return;
        // FAIL returns from this helper alone, so the calling test would go on with the cursor
        // past the last record.
        FAIL() << "no goods item " << tid;
    }

    // Replaces the whole text but stays in the edit. The record gets the value when the edit is
    // left or the record is settled, so a caller that needs it sooner sends a Tab.
    void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
    }

    // The sum as the grid has it, taken from column 6 of the row where the current record is
    // displayed.
    QString gridSum() {
        const int row = Fmtovar->tovar->currentDisplayRow();
        return Fmtovar->DBGrid1->model()->index(row, 6).data().toString();
    }
};

TEST_F(GoodsWindow, SumIsQuantityTimesPriceInMoneyFormat) {
    whileShown(Fmtovar, [&] {
        moveToGoods(1);
        EXPECT_EQ(Fmtovar->DBEdit6->text(), kMoney10);
        EXPECT_EQ(gridSum(), kMoney10);

        // The quantity is above zero, so the zero sum must come from the missing price: null
        // counts as 0 and is shown as money, not as an empty text.
        moveToGoods(store.scalar(u"SELECT TID FROM Tovar WHERE TCena IS NULL AND \"TKol-vo\" > 0"_s).toDouble());
        EXPECT_EQ(Fmtovar->DBEdit6->text(), kMoney0);

        Fmtovar->Button1->click();
        EXPECT_EQ(Fmtovar->DBEdit6->text(), kMoney0);
        // Drops the blank record, so that none is pending when the window closes.
        Fmtovar->Button2->click();
    });
}

TEST_F(GoodsWindow, SumFollowsAChangedQuantityAsSoonAsItIsStoredAndIsNeverWritten) {
    whileShown(Fmtovar, [&] {
        moveToGoods(1);
        type(Fmtovar->DBEdit5, u"3"_s);
        // Tab hands the typed 3 to the record, and the sum becomes 3 × 2.5 = 7.50 before anything
        // is posted.
        QTest::keyClick(Fmtovar->DBEdit5, Qt::Key_Tab);
        EXPECT_EQ(Fmtovar->DBEdit6->text(), u"7,50\u00A0₽"_s);
        Fmtovar->tovar->post();
    });
    EXPECT_EQ(store.scalar(u"SELECT \"TKol-vo\" FROM Tovar WHERE TID = 1"_s).toDouble(), 3.0);
    // Still the figure from SetUp, although the record was posted while showing 7.50.
    EXPECT_EQ(store.scalar(u"SELECT TSum FROM Tovar WHERE TID = 1"_s).toDouble(), 123.0);
}

// A quantity the store holds at a price it holds makes a sum beyond what money can be stored as: it
// is shown as computed, in the record and in the grid, and the record can be left and posted.
TEST_F(GoodsWindow, ASumBeyondWhatMoneyIsStoredAsIsShownAndNeverRefused) {
    // A double holds this whole number exactly, so the comparison with the stored quantity at the
    // end needs no tolerance.
    const double quantity = 123456789012345.0;
    const QString sum = kit::formats::displayText(kit::FieldType::Currency, quantity * 100);
    store.exec(u"UPDATE Tovar SET \"TKol-vo\" = ?, TCena = 100 WHERE TID = 2"_s, {quantity});
    Fmtovar->tovar->resyncIfStale();
    // Hides the recorder the other tests read, so the check at the end looks at this one.
    MessageRecorder messages;
    whileShown(Fmtovar, [&] {
        // Starting from goods 1 makes reaching goods 2 a real move, and going back afterwards
        // shows that the record with the huge sum can be left.
        moveToGoods(1);
        moveToGoods(2);
        EXPECT_EQ(Fmtovar->DBEdit6->text(), sum);
        EXPECT_EQ(gridSum(), sum);
        moveToGoods(1);
        EXPECT_EQ(Fmtovar->DBEdit6->text(), kMoney10);

        type(Fmtovar->DBEdit5, u"123456789012345"_s);
        QTest::keyClick(Fmtovar->DBEdit5, Qt::Key_Tab);
        EXPECT_EQ(Fmtovar->DBEdit6->text(), kit::formats::displayText(kit::FieldType::Currency, quantity * 2.5));
        // Moving on posts the typed quantity, which the store is then asked for.
        Fmtovar->tovar->next();
    });
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join(u"; "_s).toStdString();
    EXPECT_EQ(store.scalar(u"SELECT \"TKol-vo\" FROM Tovar WHERE TID = 1"_s).toDouble(), quantity);
}

TEST_F(GoodsWindow, TypingIntoTheSumChangesNothing) {
    moveToGoods(1);
    // The keys go straight to the edit, and the record stays in Browse: the sum refuses them
    // without even starting an edit.
    typeText(Fmtovar->DBEdit6, u"99"_s);
    EXPECT_EQ(Fmtovar->DBEdit6->text(), kMoney10);
    EXPECT_EQ(Fmtovar->tovar->state(), kit::DataSetState::Browse);
}

TEST_F(GoodsWindow, UnitListHasItsFiveItemsAndShowsOnlyThem) {
    QStringList items;
    for (int i = 0; i < Fmtovar->DBComboBox3->count(); ++i) items.append(Fmtovar->DBComboBox3->itemText(i));
    EXPECT_EQ(items, (QStringList{u""_s, u"шт."_s, u"кор."_s, u"ящ."_s, u"пач."_s}));
    EXPECT_FALSE(Fmtovar->DBComboBox3->isEditable());

    // This unit is not among the five items, so the list has nothing to select for it.
    store.exec(u"UPDATE Tovar SET TEdIzm = 'кг' WHERE TID = 2"_s);
    Fmtovar->tovar->resyncIfStale();
    moveToGoods(2);
    EXPECT_EQ(Fmtovar->DBComboBox3->currentText(), QString());
    // No item at all, not the empty first one; and a settle caused by another field keeps the text.
    EXPECT_EQ(Fmtovar->DBComboBox3->currentIndex(), -1);
    type(Fmtovar->DBEdit2, u"Ручка гелевая"_s);
    QTest::keyClick(Fmtovar->DBEdit2, Qt::Key_Tab);
    EXPECT_EQ(Fmtovar->DBComboBox3->currentIndex(), -1);
    moveToGoods(1);
    // Both conditions matter: the new name proves that the record was posted, and the old unit
    // that the list did not write its own empty text over it.
    EXPECT_EQ(store.count(u"Tovar"_s, u"TID = 2 AND TName = 'Ручка гелевая' AND TEdIzm = 'кг'"_s), 1);

    // Choosing the empty first item stores an empty unit.
    moveToGoods(1);
    EXPECT_EQ(Fmtovar->DBComboBox3->currentText(),
              store.scalar(u"SELECT TEdIzm FROM Tovar WHERE TID = 1"_s).toString());
    // Emits the signal a user's choice sends, without opening the list.
    Fmtovar->DBComboBox3->activated(0);
    EXPECT_EQ(Fmtovar->tovar->state(), kit::DataSetState::Edit);
    Fmtovar->tovar->post();
    // The empty item reaches the store as NULL.
    EXPECT_TRUE(store.scalar(u"SELECT TEdIzm FROM Tovar WHERE TID = 1"_s).isNull());
}

TEST_F(GoodsWindow, QuantityAndPriceRefuseNegativeValues) {
    struct Case {
        kit::DBEdit* edit;
        QString message;
    };
    const Case cases[] = {{Fmtovar->DBEdit5, u"Кол-во не может быть отрицательным!"_s},
                          {Fmtovar->DBEdit4, u"Цена не может быть отрицательной!"_s}};
    for (const Case& c : cases) {
        moveToGoods(1);
        type(c.edit, u"-1"_s);
        // click() does not move the focus, so the -1 is still being typed when the button settles
        // the record. The rule refuses it there, and the record stays in Edit.
        Fmtovar->Button1->click();
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(Fmtovar->tovar->state(), kit::DataSetState::Edit);
        // Drops the refused value; otherwise the next case would meet it again on moving to goods
        // 1.
        Fmtovar->Button2->click();
        messages.clear();
    }
    EXPECT_EQ(store.count(u"Tovar"_s, u"TID = 1 AND \"TKol-vo\" = 4 AND TCena = 2.5"_s), 1);
}

TEST_F(GoodsWindow, DeletingGoodsThatTheStoreStillNeedsShowsTheRefusal) {
    // Picks goods whose number also stands in Sklad, since it is such a row that brings the
    // refusal.
    moveToGoods(store.scalar(u"SELECT min(StID) FROM Sklad WHERE StID IN (SELECT TID FROM Tovar)"_s).toDouble());
    const int before = store.count(u"Tovar"_s);
    Fmtovar->Button3->click();
    EXPECT_EQ(messages.texts(), QStringList{u"Нельзя удалить товар, не удалив поставщика!!!"_s});
    EXPECT_EQ(store.count(u"Tovar"_s), before);
}

TEST_F(GoodsWindow, ClosingAndReopeningKeepsTheCurrentRecordAndThePendingEdit) {
    whileShown(Fmtovar, [&] {
        moveToGoods(3);
        // The name is typed but neither left nor posted, so the window closes on an unfinished
        // edit, which the second showing must find again.
        type(Fmtovar->DBEdit2, u"Карандаш"_s);
    });
    whileShown(Fmtovar, [&] {
        EXPECT_EQ(Fmtovar->tovarTID->asFloat(), 3.0);
        EXPECT_EQ(Fmtovar->tovar->state(), kit::DataSetState::Edit);
        EXPECT_EQ(Fmtovar->DBEdit2->text(), u"Карандаш"_s);
        Fmtovar->tovar->post();
    });
    EXPECT_EQ(store.scalar(u"SELECT TName FROM Tovar WHERE TID = 3"_s).toString(), u"Карандаш"_s);
}

TEST_F(GoodsWindow, ButtonsOpenTheirWindows) {
    const std::pair<QPushButton*, QString> buttons[] = {{Fmtovar->Button5, u"Запрос Товар-склад"_s},
                                                        {Fmtovar->Button6, u"Диаграмма товар-цена"_s},
                                                        {Fmtovar->Button7, u"Поиск товара"_s}};
    // The init capture copies the pointer, because before C++20 a lambda cannot capture a
    // structured binding by name.
    for (const auto& [button, title] : buttons) EXPECT_EQ(modalOpenedBy([b = button] { b->click(); }), title);
}

}  // namespace
