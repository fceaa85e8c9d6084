// Data-aware controls over a real table: the non-negative rule's shape in a bound edit, and the
// grid's keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "data/OfficeRules.h"
#include "data/Store.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Guard.h"
#include "kit/ui/Rules.h"
#include "support/MessageRecorder.h"
#include "support/TempStore.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;
using kit::DataSetState;

namespace {

const QString kRule = u"телефон не может быть отрицательным!"_s;

// Suppliers with a guarded phone number, shown in a window with a grid, an edit and a button.
class BoundControls : public ::testing::Test {
protected:
    void SetUp() override {
        store.exec(
            u"INSERT INTO postavshik (PID, PName1, PTel) VALUES (1, 'Иванов', 100), (2, 'Петров', 200), "
            u"(3, 'Сидоров', 300)"_s);
        post.addField(u"PID"_s);
        post.addField(u"PName1"_s);
        post.addField(u"PTel"_s).setOnValidate(
            [](const kit::Field& f) { kit::ui::refuseValue(data::rules::belowZero(f.fieldName(), f.value())); });
        source = new kit::DataSource(&post, &window);
        auto* layout = new QVBoxLayout(&window);
        grid = new kit::DBGrid(&window, source);
        phone = new kit::DBEdit(&window, source, u"PTel"_s);
        other = new QPushButton(u"Другое"_s, &window);
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
        for (QWidget* w : {static_cast<QWidget*>(grid), static_cast<QWidget*>(phone), static_cast<QWidget*>(other)})
            layout->addWidget(w);
        post.open();
        ASSERT_TRUE(showActive(&window, {600, 400}));
    }

    void typeInto(QWidget* w, const QString& text) {
        w->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, text);
    }

    QString dataText(int row, int column) { return grid->model()->index(row, column).data().toString(); }

    TempStore store{TempStore::Content::Empty};
    MessageRecorder messages;
    kit::TableCursor post{nullptr, u"postavshik.DB"_s, data::kAlias};
    QWidget window;
    kit::DataSource* source = nullptr;
    kit::DBGrid* grid = nullptr;
    kit::DBEdit* phone = nullptr;
    QPushButton* other = nullptr;
    int otherClicks = 0;
};

TEST_F(BoundControls, TheRuleAcceptsZeroAndEmptyAndRefusesAnyNegativeValue) {
    struct Case {
        QString typed;
        bool accepted;
        QVariant stored;
    };
    const Case cases[] = {
        {u"0"_s, true, 0.0},     {u""_s, true, QVariant()},   {u"15,5"_s, true, 15.5},
        {u"-1"_s, false, 100.0}, {u"-0,001"_s, false, 100.0}, {u"-0"_s, true, 0.0},
    };
    for (const Case& c : cases) {
        store.exec(u"UPDATE postavshik SET PTel = 100 WHERE PID = 1"_s);
        post.first();
        post.resyncIfStale();
        messages.clear();
        typeInto(phone, c.typed);
        const bool finished = kit::ui::guarded([this] { post.post(); });
        QApplication::processEvents();
        EXPECT_EQ(finished, c.accepted) << c.typed.toStdString();
        const QVariant stored = store.scalar(u"SELECT PTel FROM postavshik WHERE PID = 1"_s);
        EXPECT_EQ(stored.isNull(), c.stored.isNull()) << c.typed.toStdString();
        EXPECT_EQ(stored.toDouble(), c.stored.toDouble()) << c.typed.toStdString();
        if (c.accepted) {
            EXPECT_TRUE(messages.messages.isEmpty());
            EXPECT_EQ(post.state(), DataSetState::Browse);
            continue;
        }
        // The rule's message and nothing more; the old value stays, the typed text stays selected.
        EXPECT_EQ(messages.texts(), QStringList{kRule});
        EXPECT_EQ(post.fieldByName(u"PTel"_s).asFloat(), 100.0);
        EXPECT_EQ(post.state(), DataSetState::Edit);
        EXPECT_EQ(phone->text(), c.typed);
        EXPECT_EQ(phone->selectedText(), c.typed);
        EXPECT_TRUE(phone->hasFocus());
        post.cancel();
    }
}

TEST_F(BoundControls, TextThatIsNoNumberGoesToTheGeneralErrorBoxAndStays) {
    typeInto(phone, u"12-34"_s);
    EXPECT_FALSE(kit::ui::guarded([this] { post.post(); }));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].kind, kit::ui::MessageKind::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(u"неправильное число для поля PTel"_s));
    EXPECT_EQ(phone->text(), u"12-34"_s);
    EXPECT_EQ(post.state(), DataSetState::Edit);
}

TEST_F(BoundControls, LeavingTheEditWithARefusedValueKeepsTheFocusAndSwallowsTheClick) {
    typeInto(phone, u"-5"_s);
    QTest::mouseClick(other, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(), QStringList{kRule});
    EXPECT_EQ(otherClicks, 0);
    EXPECT_TRUE(phone->hasFocus());
    EXPECT_EQ(phone->text(), u"-5"_s);

    // Once the value is acceptable, leaving the edit stores it and the click goes through.
    typeInto(phone, u"7"_s);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(post.fieldByName(u"PTel"_s).asFloat(), 7.0);
}

// While the rule's message is up, the grid row shows the value as stored, not the refused one,
// whether it was typed into the edit or into the row's own cell.
TEST_F(BoundControls, WhileTheRulesMessageIsUpTheGridRowShowsTheStoredValue) {
    struct Case {
        const char* name;
        std::function<void()> typeAndLeave;
    };
    const Case cases[] = {
        {"edit",
         [this] {
             typeInto(phone, u"-5"_s);
             QTest::mouseClick(other, Qt::LeftButton);
         }},
        {"cell",
         [this] {
             grid->setFocus();
             grid->setCurrentIndex(grid->model()->index(0, 2));
             QTest::keyClick(grid, Qt::Key_Minus);
             QWidget* editor = QApplication::focusWidget();
             QTest::keyClick(editor, Qt::Key_5);
             QTest::keyClick(editor, Qt::Key_Tab);
         }},
    };
    for (const Case& c : cases) {
        post.first();
        QStringList rowShown;
        kit::ui::setMessageSink([&](const kit::ui::Message&) {
            rowShown.append(dataText(0, 2));
            return true;
        });
        c.typeAndLeave();
        QApplication::processEvents();
        EXPECT_EQ(rowShown, QStringList{u"100"_s}) << c.name;
        EXPECT_EQ(post.fieldByName(u"PTel"_s).asFloat(), 100.0) << c.name;
        kit::ui::guarded([this] { post.cancel(); });
        other->setFocus();
    }
}

TEST_F(BoundControls, GridKeysAppendInsertDeleteAndJump) {
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(post.recNo(), 2);

    // Down past the last row starts a new record; an untouched one stays the only new one.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(post.state(), DataSetState::Insert);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(post.displayCount(), 4);
    // Up from the untouched new record drops it.
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(post.state(), DataSetState::Browse);
    EXPECT_EQ(post.displayCount(), 3);
    EXPECT_EQ(post.recNo(), 2);

    // Insert starts a new record in front of the current one.
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(post.state(), DataSetState::Insert);
    EXPECT_EQ(post.currentDisplayRow(), 1);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(post.displayCount(), 3);

    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(post.recNo(), 0);
    messages.answer = false;
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(store.count(u"postavshik"_s), 3);
    messages.answer = true;
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(store.count(u"postavshik"_s), 2);
    EXPECT_EQ(messages.texts(), (QStringList{u"Удалить запись?"_s, u"Удалить запись?"_s}));
}

TEST_F(BoundControls, ANegativeValueTypedInAGridCellStopsTheMoveToAnotherRow) {
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 2));
    // The first key opens the cell's editor, which has the focus for the rest.
    QTest::keyClick(grid, Qt::Key_Minus);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    QTest::keyClick(editor, Qt::Key_3);
    // Down in the editor reaches the grid, which must settle the record before it moves.
    QTest::keyClick(editor, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(), QStringList{kRule});
    EXPECT_EQ(post.recNo(), 0);
    EXPECT_EQ(post.state(), DataSetState::Edit);
    EXPECT_EQ(store.scalar(u"SELECT PTel FROM postavshik WHERE PID = 1"_s).toDouble(), 100.0);

    // A good value typed over it is stored when the clerk leaves the cell; the move then happens.
    editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    static_cast<QLineEdit*>(editor)->selectAll();
    QTest::keyClicks(editor, u"42"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(post.recNo(), 1);
    EXPECT_EQ(store.scalar(u"SELECT PTel FROM postavshik WHERE PID = 1"_s).toDouble(), 42.0);
    EXPECT_EQ(dataText(0, 2), u"42"_s);
}

// The grid holds the rows on screen only; its bar is the cursor's position among all rows.
TEST_F(BoundControls, TheGridHoldsTheScreenAndItsBarIsThePosition) {
    store.exec(u"BEGIN"_s);
    for (int pid = 4; pid <= 3000; ++pid) store.exec(u"INSERT INTO postavshik (PID) VALUES (?)"_s, {pid});
    store.exec(u"COMMIT"_s);
    post.resyncIfStale();
    const int onScreen = grid->model()->rowCount();
    EXPECT_GT(onScreen, 3);
    EXPECT_LT(onScreen, 40);

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(post.recNo(), 2999);
    EXPECT_EQ(post.fieldByName(u"PID"_s).asFloat(), 3000.0);
    EXPECT_EQ(grid->rowBar()->value(), 2999);
    EXPECT_EQ(grid->currentIndex(), grid->cellOf(2999, grid->currentIndex().column()));
    EXPECT_EQ(dataText(grid->currentIndex().row(), 0), u"3000"_s);

    QTest::keyClick(grid, Qt::Key_PageUp);
    EXPECT_EQ(post.recNo(), 2999 - onScreen);

    // Dragging the bar moves the current record there.
    grid->rowBar()->setValue(1500);
    EXPECT_EQ(post.recNo(), 1500);
    EXPECT_EQ(dataText(grid->currentIndex().row(), 0), u"1501"_s);
    EXPECT_EQ(grid->model()->rowCount(), onScreen);
}

}  // namespace

namespace {

// Another program's commit shows as soon as the clerk touches the grid, and what the clerk was
// typing stays.
TEST_F(BoundControls, AnotherProgramsCommitShowsWhenTheGridIsTouched) {
    typeInto(phone, u"555"_s);
    QTest::keyClick(phone, Qt::Key_Tab);  // stored in the record, not yet posted
    store.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (0.5, 'Первый'), (4, 'Четвёртый')"_s);
    EXPECT_EQ(grid->model()->rowCount(), 3);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->cellOf(0, 0)).center());
    // The click found the commit first: the rows now hold it, and the click went to the row that
    // showed supplier 1, which it still names; the phone typed for supplier 1 was posted on leaving.
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(dataText(0, 1), u"Первый"_s);
    EXPECT_EQ(store.scalar(u"SELECT PTel FROM postavshik WHERE PID = 1"_s).toDouble(), 555.0);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join(u'|').toStdString();
}

}  // namespace

namespace {

// The indicator column marks the current record's row, and only that row.
TEST_F(BoundControls, TheIndicatorMarksTheCurrentRow) {
    const auto marked = [this](int row) {
        QHeaderView* header = grid->verticalHeader();
        const QImage image = header->grab().toImage();
        const int y = header->sectionViewportPosition(row) + header->sectionSize(row) / 2;
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < 96) return true;
        return false;
    };
    grid->setFocus();
    EXPECT_TRUE(marked(0));
    EXPECT_FALSE(marked(1));
    QTest::keyClick(grid, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(1));
}

}  // namespace

namespace {

// Another program's commit around the record the clerk stands on, in the middle of the screen: the
// grid shows the rows now stored there from the record that headed the screen, the current record
// where it now stands among them, at its true number.
TEST_F(BoundControls, AnotherProgramsCommitAroundTheScreenShowsTheStoredRows) {
    struct Case {
        const char* name;
        QString commit;
    };
    const Case cases[] = {
        {"insert far before", u"INSERT INTO postavshik (PID) VALUES (0.5)"_s},
        {"insert just above", u"INSERT INTO postavshik (PID) VALUES (1503.5)"_s},
        {"delete just above", u"DELETE FROM postavshik WHERE PID = 1503"_s},
        {"delete just below", u"DELETE FROM postavshik WHERE PID = 1506"_s},
        {"change below", u"UPDATE postavshik SET PName1 = 'Новый' WHERE PID = 1507"_s},
    };
    store.exec(u"BEGIN"_s);
    for (int pid = 4; pid <= 3000; ++pid) store.exec(u"INSERT INTO postavshik (PID) VALUES (?)"_s, {pid});
    store.exec(u"COMMIT"_s);
    post.resyncIfStale();
    grid->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Suppliers 1 to 3000 again, as each case finds them.
        store.exec(u"DELETE FROM postavshik WHERE PID IN (0.5, 1503, 1503.5, 1506)"_s);
        store.exec(u"INSERT INTO postavshik (PID) VALUES (1503), (1506)"_s);
        store.exec(u"UPDATE postavshik SET PName1 = NULL WHERE PID = 1507"_s);
        post.resyncIfStale();
        post.recNo();  // positions exact again, so that the bar's 1500 is supplier 1501
        grid->rowBar()->setValue(1500);
        for (int i = 0; i < 4; ++i) QTest::keyClick(grid, Qt::Key_Down);
        ASSERT_EQ(post.fieldByName(u"PID"_s).asFloat(), 1505.0);
        ASSERT_GT(grid->currentIndex().row(), 0);
        const QString headed = dataText(0, 0);

        store.exec(c.commit);
        post.resyncIfStale();
        QApplication::processEvents();

        EXPECT_EQ(post.recNo(), store.scalar(u"SELECT count(*) FROM postavshik WHERE PID < 1505"_s).toInt());
        QApplication::processEvents();  // the number found moves what the grid shows with it
        EXPECT_EQ(post.fieldByName(u"PID"_s).asFloat(), 1505.0);
        EXPECT_EQ(dataText(0, 0), headed);
        QStringList shown, stored;
        for (int row = 0; row < grid->model()->rowCount(); ++row) shown << dataText(row, 0) + u' ' + dataText(row, 1);
        const int first = post.recNo() - grid->currentIndex().row();
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QVariant pid =
                store.scalar(u"SELECT PID FROM postavshik ORDER BY PID LIMIT 1 OFFSET ?"_s, {first + row});
            const QVariant name = store.scalar(u"SELECT PName1 FROM postavshik WHERE PID = ?"_s, {pid});
            stored << post.fieldByName(u"PID"_s).displayTextOf(pid) + u' ' + name.toString();
        }
        EXPECT_EQ(shown, stored);
    }
}

}  // namespace
