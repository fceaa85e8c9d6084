// A grid column declared hidden: the field is carried and read, but its column is not shown, the
// keys pass over it, and it stays hidden when the cursor is run again with other rows.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "data/Store.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/QueryCursor.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

TEST(HiddenGridColumn, IsCarriedButNeitherShownNorVisitedAlsoAfterARun) {
    TempStore store;
    kit::QueryCursor query(nullptr, data::kAlias);
    query.setSql({u"select * from postavshik where PID <= 3 order by PID"_s});
    query.addField(u"PID"_s);
    query.addField(u"PName1"_s);
    query.addField(u"PName2"_s);
    kit::DataSource source(&query, nullptr);
    kit::DBGrid grid(nullptr, &source, {{u"PID"_s, {}}, {u"PName1"_s, {}, 0, true}, {u"PName2"_s, {}}});
    query.open();
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    const auto check = [&](const char* when) {
        EXPECT_FALSE(grid.isColumnHidden(0)) << when;
        EXPECT_TRUE(grid.isColumnHidden(1)) << when;
        EXPECT_FALSE(grid.isColumnHidden(2)) << when;
        EXPECT_EQ(grid.model()->index(0, 1).data().toString(), u"Кузнецов"_s) << when;
        grid.setCurrentIndex(grid.model()->index(0, 0));
        QTest::keyClick(&grid, Qt::Key_Right);
        EXPECT_EQ(grid.currentIndex().column(), 2) << when;
    };
    check("at first");
    // Closed, the grid holds no rows; run again it holds other ones.
    query.close();
    query.setSql({u"select * from postavshik where PID = 1"_s});
    query.open();
    check("after another run");
}
