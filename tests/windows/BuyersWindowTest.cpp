// The buyers window: the payment-form list, the grid of the buyer's invoices, the delete refusal,
// and the lookup and report buttons.

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "editing/Utpok.h"
#include "kit/dbcontrols/DBComboBox.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/TableCursor.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;
using kit::DataSetState;

namespace {

// Drives the buyers window through its own widgets and cursors, then checks what the controls
// show, the state of a cursor and the rows in the store. Table1 stands on a buyer and Table2
// follows it with that buyer's invoices, so a test usually calls moveToBuyer before it looks at
// either grid or edits a field. Changes pass from a control into the cursor's record and reach the
// store when the record is posted or left. Tests that depend on focus or on column geometry run
// inside whileShown.
class BuyersWindow : public WindowSetTest {
protected:
    // Walks Table1 from its first record and returns with the cursor on the match. It returns void
    // because FAIL() can only be used in such a function. Two tests end an edit with this move
    // instead of calling post().
    void moveToBuyer(double id) {
        kit::TableCursor* t = Fmpok->Table1;
        for (t->first(); !t->eof(); t->next())
            if (Fmpok->Table1PokID->asFloat() == id) return;
        FAIL() << "no buyer " << id;
    }

    static QStringList titles(kit::DBGrid* grid) {
        QStringList list;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            list.append(grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        return list;
    }
};

TEST_F(BuyersWindow, GridsTitleTheBuyersByLabelAndTheInvoicesByColumnName) {
    whileShown(Fmpok, [&] {
        EXPECT_EQ(titles(Fmpok->DBGrid1),
                  (QStringList{u"№покупателя"_s, u"Фамилия"_s, u"Имя"_s, u"Отчество"_s, u"Адрес"_s,
                               u"Банк-е реквизиты"_s, u"Форма оплаты"_s, u"Телефон"_s, u"E-Mail"_s}));
        EXPECT_EQ(titles(Fmpok->DBGrid2),
                  (QStringList{u"NID"_s, u"NDate"_s, u"NpokID"_s, u"NtID"_s, u"Nkol-vo"_s, u"NCena"_s, u"NSum"_s}));
    });
}

// Its columns come from the table when the cursor opens; each is as wide as its field, so that all
// seven, "NCena" and "NSum" too, are in view.
TEST_F(BuyersWindow, InvoicesGridColumnsAreAsWideAsTheirFieldsAndAllInView) {
    whileShown(Fmpok, [&] {
        kit::DBGrid* grid = Fmpok->DBGrid2;
        const int last = grid->model()->columnCount() - 1;
        ASSERT_EQ(last, 6);
        const int averageChar = grid->fontMetrics().averageCharWidth();
        // The ASSERT above fixes last at 6, so this visits seven columns. The limit scales with
        // the grid's font, so it does not depend on a pixel size.
        for (int c = 0; c <= last; ++c)
            EXPECT_LT(grid->columnWidth(c), 14 * averageChar) << "column " << c << ": " << grid->columnWidth(c);
        // The last column's left edge plus its width is its right edge within the viewport; if
        // that fits, so do the columns before it.
        EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
    });
}

TEST_F(BuyersWindow, InvoicesGridShowsTheInvoicesOfTheCurrentBuyerOnly) {
    whileShown(Fmpok, [&] {
        moveToBuyer(1);
        // The expected number is read from the store, so the test does not depend on how many
        // invoices buyer 1 has.
        EXPECT_EQ(Fmpok->Table2->recordCount(), store.count(u"Nakladnaya"_s, u"NpokID = 1"_s));
        EXPECT_EQ(Fmpok->DBGrid2->model()->index(0, 2).data().toString(), u"1"_s);
        // Buyer 15 has none: the grid holds only the blank row an empty table offers for typing.
        moveToBuyer(15);
        EXPECT_EQ(Fmpok->Table2->recordCount(), 0);
        EXPECT_LE(Fmpok->DBGrid2->model()->rowCount(), 1);
        // This holds with or without the blank row: in an empty model the index is invalid and its
        // data reads as an empty string.
        EXPECT_EQ(Fmpok->DBGrid2->model()->index(0, 0).data().toString(), QString());
    });
}

TEST_F(BuyersWindow, AnInvoiceAddedInTheGridCarriesTheBuyersNumber) {
    whileShown(Fmpok, [&] {
        moveToBuyer(15);
        kit::DBGrid* grid = Fmpok->DBGrid2;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Insert);
        ASSERT_EQ(Fmpok->Table2->state(), DataSetState::Insert);
        // The 5 opens the editor of the first column, NID, and is its first character; the "00"
        // typed next makes invoice 500.
        QTest::keyClick(grid, Qt::Key_5);
        QWidget* editor = QApplication::focusWidget();
        typeText(editor, u"00"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        moveToBuyer(1);
    });
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join(u'|').toStdString();
    // Only NID was typed, so the 15 must come from the buyer who was current at the insert.
    EXPECT_EQ(store.scalar(u"SELECT NpokID FROM Nakladnaya WHERE NID = 500"_s).toDouble(), 15.0);
}

TEST_F(BuyersWindow, PaymentListHasItsThreeItemsAndStoresTheChosenTextExactly) {
    QStringList items;
    for (int i = 0; i < Fmpok->DBComboBox7->count(); ++i) items.append(Fmpok->DBComboBox7->itemText(i));
    EXPECT_EQ(items, (QStringList{u""_s, u"нал."_s, u"б/нал."_s}));
    EXPECT_FALSE(Fmpok->DBComboBox7->isEditable());

    moveToBuyer(2);
    EXPECT_EQ(Fmpok->DBComboBox7->currentIndex(), 1);
    // Qt sends activated for a user's choice, not for an index set by code, so the test raises it
    // itself to pick item 2.
    Fmpok->DBComboBox7->activated(2);
    EXPECT_EQ(Fmpok->Table1->state(), DataSetState::Edit);
    Fmpok->Table1->post();
    EXPECT_EQ(store.scalar(u"SELECT PokPay FROM pokupatel WHERE PokID = 2"_s).toString(), u"б/нал."_s);
    // Six characters are exactly "б/нал.", so no padding was stored with it.
    EXPECT_EQ(store.scalar(u"SELECT length(PokPay) FROM pokupatel WHERE PokID = 2"_s).toInt(), 6);

    // A buyer without a form of payment shows the empty item.
    moveToBuyer(12);
    EXPECT_EQ(Fmpok->DBComboBox7->currentIndex(), 0);
}

// A stored text that is none of the items shows no item at all, and a settle caused by another
// field leaves it as it is.
TEST_F(BuyersWindow, AStoredTextOutsideTheListShowsNoItemAndSurvivesAnotherFieldsEdit) {
    store.exec(u"UPDATE pokupatel SET PokPay = 'чек' WHERE PokID = 3"_s);
    // The UPDATE went past the cursor, so Table1 has to read the rows again before the test moves.
    Fmpok->Table1->resyncIfStale();
    whileShown(Fmpok, [&] {
        moveToBuyer(3);
        // Qt's -1 means no current item, unlike 0, the empty item of a buyer without a form of
        // payment.
        EXPECT_EQ(Fmpok->DBComboBox7->currentIndex(), -1);
        EXPECT_EQ(Fmpok->DBComboBox7->currentText(), QString());
        Fmpok->DBEdit2->setFocus();
        Fmpok->DBEdit2->selectAll();
        typeText(Fmpok->DBEdit2, u"Васин"_s);
        QTest::keyClick(Fmpok->DBEdit2, Qt::Key_Tab);
        EXPECT_EQ(Fmpok->DBComboBox7->currentIndex(), -1);
        moveToBuyer(4);
    });
    EXPECT_EQ(store.count(u"pokupatel"_s, u"PokID = 3 AND PokName1 = 'Васин' AND PokPay = 'чек'"_s), 1);
}

TEST_F(BuyersWindow, DeletingABuyerWithInvoicesIsRefusedUntilTheInvoicesAreGone) {
    moveToBuyer(2);
    Fmpok->Button2->click();
    EXPECT_EQ(messages.texts(), QStringList{u"Нельзя удалить покупателя, не удалив накладную!!!"_s});
    EXPECT_EQ(Fmpok->Table1PokID->asFloat(), 2.0);
    EXPECT_EQ(store.count(u"pokupatel"_s, u"PokID = 2"_s), 1);

    // The invoices go by SQL, not through Table2, so the second click must find out for itself
    // that none are left.
    store.exec(u"DELETE FROM Nakladnaya WHERE NpokID = 2"_s);
    messages.clear();
    Fmpok->Button2->click();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(store.count(u"pokupatel"_s, u"PokID = 2"_s), 0);
}

TEST_F(BuyersWindow, NegativeNumbersAreStoredWithoutARule) {
    moveToBuyer(4);
    for (kit::DBEdit* e : {Fmpok->DBEdit6, Fmpok->DBEdit8}) {
        e->selectAll();
        typeText(e, u"-7"_s);
    }
    // The test never leaves the edits by hand, so post() has to take in text still standing in
    // them.
    Fmpok->Table1->post();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(store.count(u"pokupatel"_s, u"PokID = 4 AND PokRekv = -7 AND PokTel = -7"_s), 1);
}

TEST_F(BuyersWindow, SearchOpensTheBuyerLookupAndReportStartsTheBuyersReport) {
    EXPECT_EQ(modalOpenedBy([] { Fmpok->Button3->click(); }), u"Поиск покупателей"_s);
    EXPECT_TRUE(startsSomething([] { Fmpok->Button4->click(); }, messages));
}

}  // namespace
