// The suppliers window: saving with the completeness check, the enabling of "Отмена" and
// "Записать", the range filter, the goods panel and the delete refusal.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "editing/Utpost.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/store/TableCursor.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;
using kit::ui::MessageKind;

namespace {

// The helpers drive the global Fmpost form through its own buttons, edits and cursor, while the
// tests read the outcome back from store by SQL, so a value that only looks right on screen does
// not pass as saved.
class SuppliersWindow : public WindowSetTest {
protected:
    // Replaces the whole content by keystrokes, since QLineEdit emits textEdited for keys but not
    // for setText.
    void type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
    }

    // A new supplier with every edit filled but the ones left out.
    void enterSupplier(double pid, const QStringList& leaveOut = {}) {
        // Button1 puts the cursor into Insert; the helper does not save, so the caller decides
        // whether Button4, a movement or closing the window follows.
        Fmpost->Button1->click();
        const std::pair<kit::DBEdit*, QString> values[] = {
            {Fmpost->DBEdit1, QString::number(pid)},
            {Fmpost->DBEdit2, u"Орлов"_s},
            {Fmpost->DBEdit3, u"Олег"_s},
            {Fmpost->DBEdit4, u"Олегович"_s},
            {Fmpost->DBEdit5, u"ул. Лесная, д. 1"_s},
            {Fmpost->DBEdit6, u"4951112233"_s},
            {Fmpost->DBEdit7, u"40702810999"_s},
            {Fmpost->DBEdit8, u"orlov@a.ru"_s},
        };
        // leaveOut holds field names, not edits. A skipped edit is not touched at all, which is
        // why the saved rows can be checked with IS NULL.
        for (const auto& [edit, value] : values)
            if (!leaveOut.contains(edit->field()->fieldName())) type(edit, value);
    }

    // Scans from the first record and leaves the cursor on the match. Starting with first() also
    // settles a pending edit, which the goods panel tests use as their way of saving. FAIL returns
    // from this helper only, so the calling test goes on with the cursor past the last record.
    void moveToSupplier(double pid) {
        kit::TableCursor* post = Fmpost->post;
        for (post->first(); !post->eof(); post->next())
            if (post->fieldByName(u"PID"_s).asFloat() == pid) return;
        FAIL() << "no supplier " << pid;
    }

    // Counts what the cursor holds, so a range filter lowers it, unlike store.count, which asks
    // the table.
    int shownSuppliers() { return Fmpost->post->recordCount(); }
};

// "Записать" writes the record first; the check then names the first empty edit in its fixed order.
TEST_F(SuppliersWindow, SavingWritesTheRecordThenTheCheckAsksForTheFirstEmptyEdit) {
    struct Case {
        const char* name;
        double pid;
        QStringList leaveOut;
        QString message;  // empty: nothing is missing
        QString saved;    // the condition the saved row meets
    };
    // Leaving out every field reduces enterSupplier to the press of Button1, so the 0 given as the
    // number of the blank supplier is not typed and PID stays NULL.
    const QStringList all{u"PID"_s,     u"PName1"_s, u"PName2"_s, u"PName3"_s,
                          u"PAdress"_s, u"PTel"_s,   u"PRekv"_s,  u"PEMail"_s};
    const Case cases[] = {
        {"a blank supplier", 0, all, u"Не введен №поставщика!"_s, u"PID IS NULL AND PName1 IS NULL"_s},
        {"no e-mail",
         11,
         {u"PEMail"_s},
         u"Введите E-Mail поставщика!"_s,
         u"PID = 11 AND PName1 = 'Орлов' AND PTel = 4951112233 AND PRekv = 40702810999 AND PEMail IS NULL"_s},
        {"no patronymic nor phone",
         12,
         {u"PName3"_s, u"PTel"_s},
         u"Введите отчество поставщика!"_s,
         u"PID = 12 AND PName3 IS NULL AND PTel IS NULL AND PEMail = 'orlov@a.ru'"_s},
        {"no surname", 13, {u"PName1"_s}, u"Введите фамилию поставщика!"_s, u"PID = 13 AND PName1 IS NULL"_s},
        {"everything", 14, {}, {}, u"PID = 14 AND PEMail = 'orlov@a.ru'"_s},
    };
    for (const Case& c : cases) {
        messages.clear();
        // Rows of earlier cases stay in the table, so the count is taken anew for each case, and
        // each condition must match one row among all of them. The count grows by one even where a
        // message is expected, because an incomplete record is still written.
        const int before = store.count(u"postavshik"_s);
        enterSupplier(c.pid, c.leaveOut);
        Fmpost->Button4->click();
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message}) << c.name;
        EXPECT_EQ(store.count(u"postavshik"_s), before + 1) << c.name;
        EXPECT_EQ(store.count(u"postavshik"_s, c.saved), 1) << c.name;
        EXPECT_EQ(Fmpost->post->state(), kit::DataSetState::Browse) << c.name;
    }
}

TEST_F(SuppliersWindow, ASecondSaveGivesTheCursorsOwnErrorAndNoCheck) {
    enterSupplier(13);
    Fmpost->Button4->click();
    EXPECT_TRUE(messages.messages.isEmpty());
    // The first save returned the cursor to Browse, so there is no record left to write. The error
    // comes from the cursor and the completeness check does not add a second message.
    Fmpost->Button4->click();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(u"не в режиме редактирования"_s))
        << messages.texts().join(u'|').toStdString();
}

TEST_F(SuppliersWindow, ADuplicateNumberGivesTheGeneralErrorBoxAndTheRecordStaysEdited) {
    // Supplier 1 already exists, so the write is refused; the cursor must stay in Insert with the
    // typed values kept, ready for another number.
    enterSupplier(1);
    Fmpost->Button4->click();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(u"уже есть"_s));
    EXPECT_EQ(Fmpost->post->state(), kit::DataSetState::Insert);
    EXPECT_EQ(Fmpost->DBEdit2->text(), u"Орлов"_s);
}

TEST_F(SuppliersWindow, CancelAndSaveAreDisabledAtEveryActivationButNotByModalReturns) {
    // Two separate conditions rather than one and its negation: if just one of the two buttons
    // were enabled, both would be false and either expectation would fail.
    const auto enabled = [] { return Fmpost->Button3->isEnabled() && Fmpost->Button4->isEnabled(); };
    const auto disabled = [] { return !Fmpost->Button3->isEnabled() && !Fmpost->Button4->isEnabled(); };
    EXPECT_TRUE(disabled());
    whileShown(Fmpost, [&] {
        EXPECT_TRUE(disabled());
        Fmpost->Button1->click();
        EXPECT_TRUE(enabled());
        // A lookup window, a query window, a chart window and a message box opened from here.
        for (QPushButton* b : {Fmpost->Button6, Fmpost->Button7, Fmpost->Button8})
            EXPECT_FALSE(modalOpenedBy([b] { b->click(); }).isEmpty());
        // With the recorder suspended, the message about the blank supplier has to open as a real
        // modal window for modalOpenedBy to report it.
        messages.suspend();
        EXPECT_FALSE(modalOpenedBy([] { Fmpost->Button4->click(); }).isEmpty());
        messages.resume();
        // Button4 has just written the blank supplier, yet both buttons stay enabled: they follow
        // activations of the window, not the state of the cursor.
        EXPECT_TRUE(enabled());
        // The focus coming back from a window that is not modal (a report preview) is an activation.
        kit::ui::Form::leaveActive();
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers the event before it returns, so the buttons can be checked at once.
        QApplication::sendEvent(Fmpost, &activate);
        EXPECT_TRUE(disabled());
        Fmpost->Button1->click();
    });
    // Reopened in the middle of a new supplier: the record is still pending, the buttons disabled.
    whileShown(Fmpost, [&] {
        EXPECT_EQ(Fmpost->post->state(), kit::DataSetState::Insert);
        EXPECT_TRUE(disabled());
    });
}

TEST_F(SuppliersWindow, RangeFilterLimitsTheSuppliersByNumber) {
    const int all = shownSuppliers();
    // Ticking a box that is already ticked emits no signal, so calls in a row rely on a changed
    // bound having unticked it first.
    const auto filter = [](const QString& from, const QString& to) {
        Fmpost->Edit1->setText(from);
        Fmpost->Edit2->setText(to);
        Fmpost->CheckBox1->setChecked(true);
    };
    // A lower bound above the upper one is an empty range, not an error: no supplier is shown, and
    // the supplier and goods edits go blank.
    filter(u"5"_s, u"3"_s);
    EXPECT_EQ(shownSuppliers(), 0);
    EXPECT_TRUE(Fmpost->DBEdit1->text().isEmpty());
    EXPECT_TRUE(Fmpost->DBEdit12->text().isEmpty());

    // Both bounds are inclusive, so 3 to 3 leaves exactly supplier 3.
    filter(u"3"_s, u"3"_s);
    EXPECT_EQ(shownSuppliers(), 1);
    EXPECT_EQ(Fmpost->DBEdit1->text(), u"3"_s);

    filter(u""_s, u"4"_s);
    EXPECT_EQ(shownSuppliers(), 4);

    // Typing into a bound while the filter is on shows all suppliers again and unticks the box.
    typeText(Fmpost->Edit2, u"0"_s);
    EXPECT_FALSE(Fmpost->CheckBox1->isChecked());
    EXPECT_EQ(shownSuppliers(), all);

    filter(u"2"_s, u"4"_s);
    EXPECT_EQ(shownSuppliers(), 3);
    // Unticked before the bound changes, so that the next tick is a real change and meets the bad
    // bound. The box then stays ticked although no limit is applied.
    Fmpost->CheckBox1->setChecked(false);
    Fmpost->Edit1->setText(u"два"_s);
    Fmpost->CheckBox1->setChecked(true);
    EXPECT_EQ(messages.texts(), QStringList{u"Неправильный ввод"_s});
    EXPECT_TRUE(Fmpost->CheckBox1->isChecked());
    EXPECT_EQ(shownSuppliers(), all);
}

TEST_F(SuppliersWindow, GoodsPanelShowsTheFirstGoodsItemByItsIndex) {
    // Entered last, but first in the order of the supplier's goods.
    store.exec(u"INSERT INTO Tovar (TID, TName, TPID) VALUES (0.5, 'Скрепки', 1)"_s);
    // The new row was inserted past the cursors; going to supplier 2 and back makes supplier 1
    // current afresh, so the panel looks up its goods again.
    moveToSupplier(2);
    moveToSupplier(1);
    EXPECT_EQ(Fmpost->DBEdit12->text(), u"0,5"_s);
    EXPECT_EQ(Fmpost->DBEdit9->text(), u"Скрепки"_s);

    // NOT IN yields no rows if any TPID is NULL; the minimum would then read as 0 and
    // moveToSupplier would fail, so the test data needs a supplier number in every goods row.
    const double withoutGoods =
        store.scalar(u"SELECT min(PID) FROM postavshik WHERE PID NOT IN (SELECT TPID FROM Tovar)"_s).toDouble();
    moveToSupplier(withoutGoods);
    for (kit::DBEdit* e : {Fmpost->DBEdit12, Fmpost->DBEdit9, Fmpost->DBEdit10, Fmpost->DBEdit11})
        EXPECT_TRUE(e->text().isEmpty());
}

TEST_F(SuppliersWindow, GoodsPanelEditsAreStoredWithoutTheGoodsWindowsRules) {
    moveToSupplier(1);
    type(Fmpost->DBEdit10, u"-5"_s);
    moveToSupplier(2);
    EXPECT_TRUE(messages.messages.isEmpty());
    // Ordering by TID picks the same item the panel shows, the first of the supplier's goods.
    EXPECT_EQ(store.scalar(u"SELECT \"TKol-vo\" FROM Tovar WHERE TPID = 1 ORDER BY TID LIMIT 1"_s).toDouble(), -5.0);

    // Typing into the empty panel of a supplier without goods starts a goods item of that supplier.
    const double withoutGoods =
        store.scalar(u"SELECT min(PID) FROM postavshik WHERE PID NOT IN (SELECT TPID FROM Tovar)"_s).toDouble();
    moveToSupplier(withoutGoods);
    type(Fmpost->DBEdit12, u"77"_s);
    type(Fmpost->DBEdit9, u"Новый товар"_s);
    // Leaving the supplier stores the new item. Its TPID was not typed anywhere, so it must have
    // come from the supplier that was current.
    moveToSupplier(1);
    EXPECT_EQ(store.scalar(u"SELECT TPID FROM Tovar WHERE TID = 77 AND TName = 'Новый товар'"_s).toDouble(),
              withoutGoods);
}

TEST_F(SuppliersWindow, DeletingASupplierWithGoodsIsRefusedUntilTheGoodsAreGone) {
    store.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (50, 'Новиков')"_s);
    store.exec(u"INSERT INTO Tovar (TID, TName, TPID) VALUES (500, 'Клей', 50)"_s);
    // Both rows were added by SQL, so the cursor has to catch up before moveToSupplier can find
    // supplier 50.
    Fmpost->post->resyncIfStale();
    moveToSupplier(50);
    Fmpost->Button2->click();
    EXPECT_EQ(messages.texts(), QStringList{u"Нельзя удалить поставщика не удалив товар!!!"_s});
    // The refusal must leave the cursor on supplier 50, because the second press of Button2
    // deletes whichever record is current.
    EXPECT_EQ(Fmpost->post->fieldByName(u"PID"_s).asFloat(), 50.0);

    store.exec(u"DELETE FROM Tovar WHERE TID = 500"_s);
    messages.clear();
    Fmpost->Button2->click();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(store.count(u"postavshik"_s, u"PID = 50"_s), 0);
}

TEST_F(SuppliersWindow, DeletingOnAnEmptyTableShowsTheRefusalMessage) {
    for (const QString& table : {u"Nakladnaya"_s, u"Sklad"_s, u"Tovar"_s, u"postavshik"_s})
        store.exec(u"DELETE FROM "_s + table);
    Fmpost->post->resyncIfStale();
    Fmpost->Button2->click();
    // The text is the same as for a supplier with goods, although here neither suppliers nor goods
    // exist.
    EXPECT_EQ(messages.texts(), QStringList{u"Нельзя удалить поставщика не удалив товар!!!"_s});
}

TEST_F(SuppliersWindow, TheSurnameEditTakesSixteenCharactersButShowsAStoredSeventeenWhole) {
    moveToSupplier(store.scalar(u"SELECT PID FROM postavshik WHERE length(PName1) = 17"_s).toDouble());
    EXPECT_EQ(Fmpost->DBEdit2->text().size(), 17);
    enterSupplier(14);
    // Nineteen characters are typed and the first sixteen fit; the limit holds for typing, while
    // the stored name of seventeen above is shown uncut.
    type(Fmpost->DBEdit2, u"Абвгдеёжзийклмнопрс"_s);
    EXPECT_EQ(Fmpost->DBEdit2->text().size(), 16);
}

TEST_F(SuppliersWindow, ReportChooserStartsNothingWithoutAChoice) {
    Fmpost->Button5->click();
    EXPECT_TRUE(messages.messages.isEmpty());
}

}  // namespace
