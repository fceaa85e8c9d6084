// Every movement settles the current record first and takes its target only then: after an
// append, and after an edit that moves the record in the order, each movement lands where it
// would from the settled record's new place.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "data/Store.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/TableCursor.h"
#include "support/MessageRecorder.h"
#include "support/TempStore.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

// Suppliers 1 to 6 in number order, in a grid.
class Moves {
public:
    Moves() {
        store.exec(u"INSERT INTO postavshik (PID) VALUES (1), (2), (3), (4), (5), (6)"_s);
        post.setIndexFieldNames(u"PID"_s);
        source = new kit::DataSource(&post, &window);
        grid = new kit::DBGrid(&window, source);
        (new QVBoxLayout(&window))->addWidget(grid);
        post.open();
        EXPECT_TRUE(showActive(&window, {500, 400}));
        grid->setFocus();
    }

    double pid() { return post.fieldByName(u"PID"_s).asFloat(); }

    // The display row that shows a supplier now, before any settle.
    int rowOf(double number) {
        for (int row = 0; row < post.displayCount(); ++row)
            if (post.displayValue(row, post.fieldByName(u"PID"_s)).toDouble() == number) return row;
        ADD_FAILURE() << "no row shows " << number;
        return -1;
    }

    TempStore store{TempStore::Content::Empty};
    MessageRecorder messages;
    kit::TableCursor post{nullptr, u"postavshik.DB"_s, data::kAlias};
    QWidget window;
    kit::DataSource* source = nullptr;
    kit::DBGrid* grid = nullptr;
};

// A pending record: a new supplier 2.5 appended at the end, or supplier 2 renumbered 5.5.
struct Pending {
    const char* name;
    std::function<void(Moves&)> make;
};

struct Movement {
    const char* name;
    std::function<void(Moves&)> move;
    double afterAppend;      // the supplier that becomes current when 2.5 was appended
    double afterMovingEdit;  // when 2 became 5.5
};

const Pending kPending[] = {
    {"AfterAppend",
     [](Moves& m) {
         m.post.last();
         m.post.append();
         m.post.fieldByName(u"PID"_s).setValue(2.5);
     }},
    {"AfterMovingEdit",
     [](Moves& m) {
         m.post.moveTo(1);
         m.post.edit();
         m.post.fieldByName(u"PID"_s).setValue(5.5);
     }},
};

const Movement kMovements[] = {
    {"First", [](Moves& m) { m.post.first(); }, 1, 1},
    {"Last", [](Moves& m) { m.post.last(); }, 6, 6},
    {"Next", [](Moves& m) { m.post.next(); }, 3, 6},
    {"Prior", [](Moves& m) { m.post.prior(); }, 2, 5},
    {"MoveByTwo", [](Moves& m) { m.post.moveBy(2); }, 4, 6},
    {"MoveBackByTwo", [](Moves& m) { m.post.moveBy(-2); }, 1, 4},
    {"KeyDown", [](Moves& m) { QTest::keyClick(m.grid, Qt::Key_Down); }, 3, 6},
    {"KeyUp", [](Moves& m) { QTest::keyClick(m.grid, Qt::Key_Up); }, 2, 5},
    {"CtrlEnd", [](Moves& m) { QTest::keyClick(m.grid, Qt::Key_End, Qt::ControlModifier); }, 6, 6},
    // A click names the record under the mouse, wherever settling puts it.
    {"ClickOnARow",
     [](Moves& m) {
         const QModelIndex cell = m.grid->cellOf(m.rowOf(4), 0);
         QTest::mouseClick(m.grid->viewport(), Qt::LeftButton, {}, m.grid->visualRect(cell).center());
     },
     4, 4},
    // A jump of the bar names a position, counted in the settled order.
    {"ScrollBarJump", [](Moves& m) { m.grid->rowBar()->setValue(3); }, 3, 5},
};

class MovesAfterSettling : public ::testing::TestWithParam<std::tuple<Pending, Movement>> {};

TEST_P(MovesAfterSettling, TakeTheirTargetFromTheSettledRecord) {
    const auto& [pending, movement] = GetParam();
    Moves m;
    pending.make(m);
    movement.move(m);
    QApplication::processEvents();
    EXPECT_TRUE(m.messages.messages.isEmpty()) << m.messages.texts().join(u'|').toStdString();
    EXPECT_EQ(m.post.state(), kit::DataSetState::Browse);
    EXPECT_EQ(m.pid(), std::string(pending.name) == "AfterAppend" ? movement.afterAppend : movement.afterMovingEdit);
    EXPECT_EQ(m.store.count(u"postavshik"_s), std::string(pending.name) == "AfterAppend" ? 7 : 6);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovesAfterSettling,
                         ::testing::Combine(::testing::ValuesIn(kPending), ::testing::ValuesIn(kMovements)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
