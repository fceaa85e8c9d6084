// The warehouse window: the goods panel following "№товара", its edits, the three rules, the
// unguarded delete and the buttons to the goods window, the chart and the report.

#include <QPushButton>
#include <QTest>

#include "editing/Utsklad.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/store/TableCursor.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;
using kit::DataSetState;

namespace {

// Drives the warehouse form through its edits, its buttons and its Table1 cursor, then compares
// what the controls show with what direct queries on the store return. That tells a value still
// pending in the cursor from one already written. Tests usually place the cursor with moveToStock,
// replace a field's text with type, then settle the edit by leaving the field, moving to another
// row, posting or appending. Rows are named by SID and StID, the latter matching a TID in Tovar.
class WarehouseWindow : public WindowSetTest {
protected:
    // Scans from the first row and returns with the cursor resting on the match. Moving off a row
    // also settles pending edits, which the panel test relies on. FAIL returns only from this
    // helper, so the calling test runs on after a miss.
    void moveToStock(double sid, double tid) {
        kit::TableCursor* t = Fmsklad->Table1;
        for (t->first(); !t->eof(); t->next())
            if (Fmsklad->Table1SID->asFloat() == sid && Fmsklad->Table1StID->asFloat() == tid) return;
        FAIL() << "no stock place " << sid << "/" << tid;
    }

    // Backspace on the selected text clears the old value, so the new text replaces it instead of
    // being added to it.
    void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
    }

    void leave(QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Tab); }

    // The order is name, price, quantity, which is not the numeric order of the edits.
    QStringList panel() { return {Fmsklad->DBEdit7->text(), Fmsklad->DBEdit9->text(), Fmsklad->DBEdit8->text()}; }
};

TEST_F(WarehouseWindow, PanelShowsTheGoodsItemOfTheStockPlaceOrNothing) {
    whileShown(Fmsklad, [&] {
        moveToStock(1, 2);
        // The price is compared as displayed, with a decimal comma and a no-break space before the
        // rouble sign; an ordinary space would not match.
        EXPECT_EQ(panel(), (QStringList{u"Ручка шариковая синяя"_s, u"18,90\u00A0₽"_s, u"1000"_s}));
        // Stock of a goods number that names no goods item.
        moveToStock(3, 45);
        EXPECT_EQ(panel(), (QStringList{u""_s, u""_s, u""_s}));
    });
}

TEST_F(WarehouseWindow, AChangedGoodsNumberShowsItsGoodsItemAsSoonAsTheEditIsLeft) {
    whileShown(Fmsklad, [&] {
        moveToStock(1, 1);
        type(Fmsklad->DBEdit2, u"7"_s);
        // Typing alone does not move the panel: it still shows item 1 until Tab leaves the edit.
        EXPECT_EQ(Fmsklad->DBEdit7->text(), u"Бумага офисная А4, 500 л."_s);
        leave(Fmsklad->DBEdit2);
        EXPECT_EQ(Fmsklad->DBEdit7->text(), u"Мыло хозяйственное 72%, 200 г"_s);
        EXPECT_EQ(Fmsklad->Table1->state(), DataSetState::Edit);
        // The panel already shows item 7, yet the row is only pending, so the store has no 1/7
        // until post.
        EXPECT_EQ(store.count(u"Sklad"_s, u"SID = 1 AND StID = 7"_s), 0);
        Fmsklad->Table1->post();
        EXPECT_EQ(store.count(u"Sklad"_s, u"SID = 1 AND StID = 7"_s), 1);
        EXPECT_EQ(Fmsklad->DBEdit7->text(), u"Мыло хозяйственное 72%, 200 г"_s);
    });
}

TEST_F(WarehouseWindow, AreaQuantityAndPriceRefuseNegativeValuesButTheSumTakesThem) {
    struct Case {
        kit::DBEdit* edit;
        // Spliced into the SELECT as it stands, so a name with a hyphen carries its own SQL
        // quotes.
        QString column;
        QString message;  // empty: the value is stored
    };
    const Case cases[] = {
        {Fmsklad->DBEdit4, u"SS"_s, u"Площадь не может быть отрицательной!"_s},
        {Fmsklad->DBEdit5, u"\"SKol-vo\""_s, u"Кол-во не может быть отрицательным!"_s},
        {Fmsklad->DBEdit6, u"SCena"_s, u"Цена не может быть отрицательной!"_s},
        {Fmsklad->DBEdit3, u"SSum"_s, {}},
    };
    whileShown(Fmsklad, [&] {
        for (const Case& c : cases) {
            messages.clear();
            moveToStock(2, 12);
            const QVariant before = store.scalar(u"SELECT %1 FROM Sklad WHERE SID = 2 AND StID = 12"_s.arg(c.column));
            type(c.edit, u"-3"_s);
            Fmsklad->Button1->click();  // appending settles the edited place first
            const QVariant stored = store.scalar(u"SELECT %1 FROM Sklad WHERE SID = 2 AND StID = 12"_s.arg(c.column));
            if (c.message.isEmpty()) {
                EXPECT_TRUE(messages.messages.isEmpty()) << c.column.toStdString();
                EXPECT_EQ(stored.toDouble(), -3.0) << c.column.toStdString();
                EXPECT_EQ(Fmsklad->Table1->state(), DataSetState::Insert);
            } else {
                EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.column.toStdString();
                EXPECT_EQ(stored, before) << c.column.toStdString();
                // A refused value keeps the cursor on the edited row, so the append never begins.
                EXPECT_EQ(Fmsklad->Table1->state(), DataSetState::Edit);
            }
            // Drops the refused edit or the newly appended row, so the next case starts with
            // nothing pending.
            Fmsklad->Table1->cancel();
        }
    });
}

TEST_F(WarehouseWindow, PanelEditsAreStoredWithoutTheGoodsWindowsRulesAndAnEmptyPanelStartsTheGoodsItem) {
    whileShown(Fmsklad, [&] {
        moveToStock(1, 3);
        type(Fmsklad->DBEdit8, u"-5"_s);
        // Leaving the row is what writes the panel's edit to Tovar; no post is called.
        moveToStock(1, 4);
        EXPECT_TRUE(messages.messages.isEmpty());
        EXPECT_EQ(store.scalar(u"SELECT \"TKol-vo\" FROM Tovar WHERE TID = 3"_s).toDouble(), -5.0);

        // Stock of goods number 45, which names no goods item: typing into the panel makes it.
        moveToStock(3, 45);
        type(Fmsklad->DBEdit7, u"Веник сорго"_s);
        type(Fmsklad->DBEdit9, u"250"_s);
        moveToStock(1, 1);
        EXPECT_EQ(store.count(u"Tovar"_s, u"TID = 45 AND TName = 'Веник сорго' AND TCena = 250"_s), 1);
        // Takes focus out of the panel before its price is compared in the displayed money format.
        Fmsklad->DBEdit1->setFocus();
        moveToStock(3, 45);
        EXPECT_EQ(panel(), (QStringList{u"Веник сорго"_s, u"250,00\u00A0₽"_s, u""_s}));
    });
}

// No question and no refusal message: a stock place goes at once, and the cursor's own error for an
// empty table reaches the general error box.
TEST_F(WarehouseWindow, DeleteIsUnguarded) {
    moveToStock(2, 13);
    Fmsklad->Button2->click();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(store.count(u"Sklad"_s, u"SID = 2 AND StID = 13"_s), 0);

    store.exec(u"DELETE FROM Sklad"_s);
    // The rows were deleted behind the cursor's back, so it has to catch up before the click can
    // meet an empty table.
    Fmsklad->Table1->resyncIfStale();
    Fmsklad->Button2->click();
    // An assertion that stops the test, because the next lines index the first message.
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].kind, kit::ui::MessageKind::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(u"набор данных пуст"_s))
        << messages.texts().join(u'|').toStdString();
}

TEST_F(WarehouseWindow, ButtonsOpenTheGoodsWindowAndTheChartAndStartTheReport) {
    EXPECT_EQ(modalOpenedBy([] { Fmsklad->Button5->click(); }), u"Товар"_s);
    EXPECT_EQ(modalOpenedBy([] { Fmsklad->Button4->click(); }), u"Диаграмма Товар"_s);
    EXPECT_TRUE(startsSomething([] { Fmsklad->Button3->click(); }, messages));
}

}  // namespace
