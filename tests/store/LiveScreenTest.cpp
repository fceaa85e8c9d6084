// A grid left alone while another program commits: the cursor is brought up to date by itself, its
// current record kept by key, the record that headed the screen heading it still (its neighbour on
// the screen when it went), the rows shown those now stored from there, and an edit in progress
// kept and posted as any edit is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "data/Store.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Guard.h"
#include "kit/ui/LiveWindows.h"
#include "support/MessageRecorder.h"
#include "support/News.h"
#include "support/TempStore.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;
using kit::DataSetState;

namespace {

// Invoices 1 to 100 in goods-number order (invoice n sells goods 10n), in a grid of some ten rows
// scrolled to invoice 41 at its head, the clerk on invoice 44.
class Screen {
public:
    Screen() {
        kit::ui::followOthersCommits();
        store.exec(u"BEGIN"_s);
        for (int n = 1; n <= 100; ++n)
            store.exec(u"INSERT INTO Nakladnaya (NID, NtID, \"Nkol-vo\", NCena) VALUES (?, ?, 1, 10)"_s, {n, 10 * n});
        store.exec(u"COMMIT"_s);
        nakl.setIndexFieldNames(u"NtID"_s);
        source = new kit::DataSource(&nakl, &window);
        grid = new kit::DBGrid(&window, source);
        (new QVBoxLayout(&window))->addWidget(grid);
        nakl.open();
        EXPECT_TRUE(showActive(&window, {700, 260}));
        grid->setFocus();
        grid->rowBar()->setValue(40);
        for (int i = 0; i < 3; ++i) QTest::keyClick(grid, Qt::Key_Down);
        QApplication::processEvents();
    }

    int rowsOnScreen() const { return grid->model()->rowCount(); }
    QString shownAt(int row, const QString& field) const {
        const kit::CursorModel* model = grid->cursorModel();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->columns()[c].fieldName == field) return model->index(row, c).data().toString();
        return {};
    }
    // The invoice numbers down the screen.
    QStringList shownInvoices() const {
        QStringList shown;
        for (int row = 0; row < rowsOnScreen(); ++row) shown << shownAt(row, u"NID"_s);
        return shown;
    }
    // The invoices stored from one on, in the grid's order, as many as the screen shows.
    QStringList storedFrom(const QString& first) const {
        QStringList stored;
        bool from = false;
        for (const QVariantList& row : store.rows(u"SELECT NID FROM Nakladnaya ORDER BY NtID, NID"_s, 1)) {
            const QString nid = nakl.fieldByName(u"NID"_s).displayTextOf(row.first());
            from = from || nid == first;
            if (from && stored.size() < rowsOnScreen()) stored << nid;
        }
        return stored;
    }
    double current() const { return nakl.fieldByName(u"NID"_s).asFloat(); }
    // Types into the current record's cell of a field, leaving the text in the cell: the first key
    // opens the cell's editor.
    void typeInto(const QString& field, const QString& text) {
        const kit::CursorModel* model = grid->cursorModel();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->columns()[c].fieldName == field)
                grid->setCurrentIndex(grid->cellOf(nakl.currentDisplayRow(), c));
        QTest::keyClick(grid, text[0].toLatin1());
        if (QLineEdit* editor = openEditor()) QTest::keyClicks(editor, text.mid(1));
    }
    QLineEdit* openEditor() const { return grid->findChild<QLineEdit*>(); }

    mutable TempStore store{TempStore::Content::Empty};
    MessageRecorder messages;
    QWidget window;
    // The window's own, as a window's cursors are.
    kit::TableCursor& nakl = *new kit::TableCursor(&window, u"Nakladnaya.DB"_s, data::kAlias);
    kit::DataSource* source = nullptr;
    kit::DBGrid* grid = nullptr;
};

struct ScreenCase {
    const char* name;
    QString commit;   // another program's
    double current;   // the invoice current afterwards, 0 for none
    QString headed;   // the invoice heading the screen afterwards
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class LiveScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(LiveScreen, KeepsTheCurrentRecordAndTheHeadOfTheScreen) {
    const ScreenCase& c = GetParam();
    Screen s;
    ASSERT_EQ(s.current(), 44.0);
    ASSERT_EQ(s.shownAt(0, u"NID"_s), u"41"_s);
    ASSERT_GE(s.rowsOnScreen(), 8);
    const int column = s.grid->currentIndex().column();

    s.store.exec(c.commit);
    ASSERT_TRUE(broughtUpToDate(s.nakl)) << "the grid was not brought up to date by itself";

    EXPECT_EQ(s.nakl.state(), DataSetState::Browse);
    if (c.current == 0) {
        EXPECT_TRUE(s.nakl.isEmpty());
        EXPECT_EQ(s.nakl.currentDisplayRow(), -1);
        return;
    }
    EXPECT_EQ(s.current(), c.current);
    EXPECT_EQ(s.shownAt(0, u"NID"_s), c.headed);
    EXPECT_EQ(s.shownInvoices(), s.storedFrom(c.headed));
    // The selection is on the current record, in the column the clerk was in, and the bar at its row.
    const int row = s.nakl.currentDisplayRow();
    EXPECT_EQ(s.grid->currentIndex(), s.grid->cellOf(row, column));
    EXPECT_EQ(s.grid->rowBar()->value(), row);
    EXPECT_EQ(s.shownAt(row - s.grid->cursorModel()->top(), u"NID"_s),
              s.nakl.fieldByName(u"NID"_s).displayTextOf(c.current));
    EXPECT_TRUE(s.messages.messages.isEmpty()) << s.messages.texts().join(u'|').toStdString();
}

const ScreenCase kScreenCases[] = {
    {"InsertBeforeTheScreen", u"INSERT INTO Nakladnaya (NID, NtID) VALUES (1001, 5)"_s, 44, u"41"_s},
    {"InsertBetweenTheHeadAndTheCurrent", u"INSERT INTO Nakladnaya (NID, NtID) VALUES (1002, 415)"_s, 44, u"41"_s},
    {"InsertBelowTheCurrent", u"INSERT INTO Nakladnaya (NID, NtID) VALUES (1003, 455)"_s, 44, u"41"_s},
    {"InsertAfterTheScreen", u"INSERT INTO Nakladnaya (NID, NtID) VALUES (1004, 995)"_s, 44, u"41"_s},
    {"ShownRowsSortKeyMovesItOffTheScreen", u"UPDATE Nakladnaya SET NtID = 2000 WHERE NID = 42"_s, 44, u"41"_s},
    {"SortKeyMovesARowOntoTheScreen", u"UPDATE Nakladnaya SET NtID = 425 WHERE NID = 90"_s, 44, u"41"_s},
    {"CurrentRecordsSortKeyMovesItOnTheScreen", u"UPDATE Nakladnaya SET NtID = 465 WHERE NID = 44"_s, 44, u"41"_s},
    {"CurrentRecordsSortKeyMovesItFarAway", u"UPDATE Nakladnaya SET NtID = 5 WHERE NID = 44"_s, 44, u"44"_s},
    {"ChangeOfAShownRow", u"UPDATE Nakladnaya SET NCena = 99 WHERE NID = 46"_s, 44, u"41"_s},
    {"DeleteOfTheCurrentRecord", u"DELETE FROM Nakladnaya WHERE NID = 44"_s, 45, u"41"_s},
    {"DeleteOfTheFirstShownRow", u"DELETE FROM Nakladnaya WHERE NID = 41"_s, 44, u"42"_s},
    {"DeleteOfAllRows", u"DELETE FROM Nakladnaya"_s, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LiveScreen, ::testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the rows of a screen painted: for each grid row that a paint of the viewport reached, the
// invoice it shows.
class Painted : public QObject {
public:
    explicit Painted(const Screen& s) : s_(s) { s.grid->viewport()->installEventFilter(this); }
    QStringList invoices() const {
        QStringList painted;
        for (int row = 0; row < s_.rowsOnScreen(); ++row) {
            // A row's inside: the line between two rows is painted with either.
            const QRect band(0, s_.grid->rowViewportPosition(row) + 2, s_.grid->viewport()->width(),
                             s_.grid->rowHeight(row) - 4);
            if (region_.intersects(band)) painted << s_.shownAt(row, u"NID"_s);
        }
        return painted;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) region_ += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    const Screen& s_;
    QRegion region_;
};

TEST(LiveScreenPainting, PaintsAgainOnlyTheRowsThatShowOtherwise) {
    const struct {
        const char* name;
        QString commit;
        QStringList painted;
    } cases[] = {
        {"a change of a shown row", u"UPDATE Nakladnaya SET NCena = 99 WHERE NID = 46"_s, {u"46"_s}},
        {"a change of a row off the screen", u"UPDATE Nakladnaya SET NCena = 99 WHERE NID = 90"_s, {}},
        {"an insert after the screen", u"INSERT INTO Nakladnaya (NID, NtID) VALUES (1004, 995)"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        QApplication::processEvents();
        const Painted painted(s);
        s.store.exec(c.commit);
        ASSERT_TRUE(broughtUpToDate(s.nakl));
        EXPECT_EQ(painted.invoices(), c.painted);
    }
}

// A handler at work lets the event loop run (a message box of its own waits for the clerk): what
// another program commits meanwhile waits for the handler to end, whose record must stay as it was.
TEST(LiveScreenWhileAHandlerWorks, IsBroughtUpToDateOnlyOnceTheHandlerEnds) {
    using namespace std::chrono_literals;
    Screen s;
    bool readMeanwhile = true;
    kit::ui::guarded([&] {
        s.store.exec(u"UPDATE Nakladnaya SET NCena = 99 WHERE NID = 46"_s);
        readMeanwhile = broughtUpToDate(s.nakl, 1s);
    });
    EXPECT_FALSE(readMeanwhile) << "the cursor was read again in the middle of a handler's work";
    ASSERT_TRUE(broughtUpToDate(s.nakl)) << "the cursor was not brought up to date after the handler";
    EXPECT_EQ(s.shownAt(46 - 41, u"NCena"_s), s.nakl.fieldByName(u"NCena"_s).displayTextOf(99.0));
}

// A supplier changed by another program while the clerk stands on the second of its goods in the
// panel below: the panel follows the supplier's new values and stays on the goods item.
TEST(LiveDetail, StaysOnItsRecordWhenItsMasterRecordIsReadAgain) {
    kit::ui::followOthersCommits();
    TempStore store;
    const QVariant supplier = store.scalar(u"SELECT TPID FROM Tovar GROUP BY TPID HAVING count(*) >= 2 LIMIT 1"_s);
    ASSERT_TRUE(supplier.isValid()) << "the demo office has a supplier of two goods";
    QWidget window;
    auto& post = *new kit::TableCursor(&window, u"postavshik.DB"_s, data::kAlias);
    auto& tovar = *new kit::TableCursor(&window, u"Tovar.DB"_s, data::kAlias);
    post.setIndexFieldNames(u"PID"_s);
    tovar.setIndexName(u"TPID"_s);
    tovar.setMaster(&post, u"PID"_s);
    post.open();
    tovar.open();
    while (!post.eof() && post.fieldByName(u"PID"_s).asFloat() != supplier.toDouble()) post.next();
    ASSERT_EQ(post.fieldByName(u"PID"_s).asFloat(), supplier.toDouble());
    tovar.next();
    const double goods = tovar.fieldByName(u"TID"_s).asFloat();
    window.show();

    store.exec(u"UPDATE postavshik SET PName1 = 'Орлов' WHERE PID = ?"_s, {supplier});
    ASSERT_TRUE(broughtUpToDate(post));
    EXPECT_EQ(post.fieldByName(u"PName1"_s).asString(), u"Орлов"_s);
    EXPECT_EQ(tovar.fieldByName(u"TID"_s).asFloat(), goods) << "the panel went back to the supplier's first goods";
    EXPECT_EQ(tovar.recNo(), 1);
}

// The record being edited changes under the clerk: the text typed stays in its cell, and the post
// that follows is judged as any post is.
struct EditCase {
    const char* name;
    QString commit;   // another program's, while the clerk types 77 into the price
    QString refusal;  // of the post; empty: it goes through
    QString stored;   // the invoice's price and quantity afterwards
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class LiveScreenWhileEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(LiveScreenWhileEditing, KeepsTheTypedTextAndJudgesThePostAsEver) {
    const EditCase& c = GetParam();
    Screen s;
    s.typeInto(u"NCena"_s, u"77"_s);
    ASSERT_EQ(s.nakl.state(), DataSetState::Edit);
    ASSERT_NE(s.openEditor(), nullptr);
    ASSERT_EQ(s.openEditor()->text(), u"77"_s);

    s.store.exec(c.commit);
    ASSERT_TRUE(broughtUpToDate(s.nakl)) << "the grid was not brought up to date by itself";
    EXPECT_EQ(s.nakl.state(), DataSetState::Edit);
    ASSERT_NE(s.openEditor(), nullptr) << "the cell's editor was closed";
    EXPECT_EQ(s.openEditor()->text(), u"77"_s);
    EXPECT_EQ(s.shownAt(0, u"NID"_s), u"41"_s);

    QTest::keyClick(s.openEditor(), Qt::Key_Return);
    QTest::keyClick(s.grid, Qt::Key_Down);  // settles the record
    if (c.refusal.isEmpty()) {
        EXPECT_TRUE(s.messages.messages.isEmpty()) << s.messages.texts().join(u'|').toStdString();
    } else {
        ASSERT_EQ(s.messages.messages.size(), 1);
        EXPECT_TRUE(s.messages.messages[0].text.contains(c.refusal)) << s.messages.texts().join(u'|').toStdString();
    }
    QStringList stored;
    for (const QVariantList& row : s.store.rows(u"SELECT NCena, \"Nkol-vo\" FROM Nakladnaya WHERE NID = 44"_s, 2))
        stored << QString::number(row[0].toDouble()) + u' ' + QString::number(row[1].toDouble());
    EXPECT_EQ(stored.join(u'|'), c.stored);
}

const EditCase kEditCases[] = {
    {"SameFieldChanged", u"UPDATE Nakladnaya SET NCena = 55 WHERE NID = 44"_s, u"запись изменена другой программой"_s,
     u"55 1"_s},
    {"OtherFieldChanged", u"UPDATE Nakladnaya SET \"Nkol-vo\" = 3 WHERE NID = 44"_s, {}, u"77 3"_s},
    {"RecordDeleted", u"DELETE FROM Nakladnaya WHERE NID = 44"_s, u"запись удалена другой программой"_s, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LiveScreenWhileEditing, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
