// The chart windows load their chart from a fresh run of their statement each time they open: a
// point per row in the cursor's order, labels from the label field, colours by position, an empty
// value a point without colour; and a window never opened has no points.

#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "charts/Udiagtpost2.h"
#include "charts/Utdiagpost.h"
#include "charts/Utdiagtovar.h"
#include "kit/chart/BarSeries.h"
#include "kit/chart/Chart.h"
#include "kit/chart/Palette.h"
#include "kit/chart/PieSeries.h"
#include "kit/chart/ValueText.h"
#include "kit/store/QueryCursor.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

// One chart window as the tests see it.
struct ChartWindow {
    const char* name;
    // The accessors are functions because kWindows is built at program start; the window pointers
    // are read only when a test calls them.
    std::function<kit::ui::Form*()> form;
    std::function<kit::QueryCursor*()> query;
    std::function<kit::chart::Chart*()> chart;
    std::function<kit::chart::Series*()> series;
    QString labelField, valueField;
    QString changeValue;  // a statement that doubles one row's value
    QColor titleColor;
    QStringList blankLabel;  // statements that leave a row without label
    // Picks out one row when the statements blank several, as clearing a supplier's surname does
    // for all of that supplier's goods.
    double blankValue;       // the value of that row
    QString blankMark;       // and its mark
};

const ChartWindow kWindows[] = {
    {"SupplierGoodsBars",
     [] { return Fmdiagpost; },
     [] { return Fmdiagpost->Query1; },
     [] { return Fmdiagpost->DBChart1; },
     [] { return Fmdiagpost->Series1; },
     u"PName1"_s,
     u"TCena"_s,
     u"UPDATE Tovar SET TCena = TCena * 2 WHERE TID = 1"_s,
     QColor(255, 0, 0),
     {u"UPDATE postavshik SET PName1 = '' WHERE PID = 4"_s},
     129.9,
     u"129,9"_s},
    {"GoodsPricePie",
     [] { return Fmdiagtovar; },
     [] { return Fmdiagtovar->Query1; },
     [] { return Fmdiagtovar->DBChart1; },
     [] { return Fmdiagtovar->Series1; },
     u"TName"_s,
     u"TCena"_s,
     u"UPDATE Tovar SET TCena = TCena * 2 WHERE TID = 1"_s,
     QColor(0, 0, 128),
     {u"UPDATE Tovar SET TName = '' WHERE TID = 1"_s},
     389.5,
     u"389,5"_s},
    {"WarehousePie",
     [] { return Fmdiagsklad; },
     [] { return Fmdiagsklad->Query1; },
     [] { return Fmdiagsklad->DBChart1; },
     [] { return Fmdiagsklad->Series1; },
     u"TName"_s,
     u"SSum"_s,
     u"UPDATE Sklad SET SSum = SSum * 2 WHERE SID = 1 AND StID = 1"_s,
     QColor(255, 255, 0),
     // 29 slices of 1 each: 1/29 of the sum
     {u"UPDATE Tovar SET TName = '' WHERE TID = 1"_s, u"UPDATE Sklad SET SSum = 1"_s},
     1,
     u"1 3,45%"_s},
};

class ChartLoading : public WindowSetTest, public ::testing::WithParamInterface<ChartWindow> {
protected:
    // Points against the rows of a fresh run of the window's own cursor, in its order.
    void expectPointsAreTheRows() {
        // Call this only after an opening has loaded the points. It runs the query again and
        // leaves the cursor at its end, so the points are compared with what the store holds now.
        const ChartWindow& w = GetParam();
        kit::QueryCursor* q = w.query();
        q->close();
        q->open();
        kit::chart::Series* s = w.series();
        int i = 0;
        for (q->first(); !q->eof(); q->next(), ++i) {
            // Stops the helper before point(i) is read past the last point; the calling test goes
            // on after such a failure.
            ASSERT_LT(i, s->count());
            const kit::Field& value = q->fieldByName(w.valueField);
            EXPECT_EQ(s->point(i).label, q->fieldByName(w.labelField).displayText()) << i;
            EXPECT_EQ(s->point(i).value, value.asFloat()) << i;
            // The colour goes by row index, and an empty value uses up its index: with row 1
            // empty, row 2 still has pointColor(2), not pointColor(1).
            EXPECT_EQ(s->point(i).color, value.isNull() ? std::nullopt : std::optional(kit::chart::pointColor(i))) << i;
        }
        // After the loop i is the number of rows, so surplus points left from an earlier opening
        // fail here.
        EXPECT_EQ(s->count(), i);
    }

    // The point whose label is the text, and its value.
    std::optional<int> pointLabelled(const QString& label) {
        // Returns the first match only; labels may repeat, as surnames do in the bar chart.
        kit::chart::Series* s = GetParam().series();
        for (int i = 0; i < s->count(); ++i)
            if (s->point(i).label == label) return i;
        return std::nullopt;
    }

    // Counts exact matches in the top rows of the image, so blended edge pixels of smoothed text
    // are not counted.
    static int countColor(const QImage& image, const QColor& color, int rows) {
        int n = 0;
        for (int y = 0; y < std::min(rows, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == color;
        return n;
    }
};

TEST_P(ChartLoading, NeverOpenedWindowHasNoPoints) {
    EXPECT_EQ(GetParam().series()->count(), 0);
    EXPECT_TRUE(GetParam().chart()->chartRect().isEmpty());
}

TEST_P(ChartLoading, EachOpeningLoadsAPointPerRowOfAFreshRun) {
    const ChartWindow& w = GetParam();
    whileShown(w.form(), [&] { expectPointsAreTheRows(); });
    ASSERT_GT(w.series()->count(), 10);
    // Point 0 has to be the row that changeValue doubles, since twice this value is looked for
    // after the second opening.
    const double before = w.series()->point(0).value;
    const QString label = w.series()->point(0).label;

    // The store changes between the two openings, so the new value can reach the chart only
    // through a fresh run of the query.
    store.exec(w.changeValue);
    whileShown(w.form(), [&] { expectPointsAreTheRows(); });
    const std::optional<int> i = pointLabelled(label);
    ASSERT_TRUE(i);
    double after = 0;
    for (int k = 0; k < w.series()->count(); ++k) after += w.series()->point(k).value;
    EXPECT_NE(after, 0);
    // The doubled row is in the chart at its new value.
    bool doubled = false;
    // Looks at every point, not just the first with the label, because another row may share that
    // label.
    for (int k = 0; k < w.series()->count(); ++k) doubled |= w.series()->point(k).value == before * 2;
    EXPECT_TRUE(doubled) << before;
}

TEST_P(ChartLoading, EmptyValueGivesAPointWithoutColourAndTheNextKeepsItsColour) {
    const ChartWindow& w = GetParam();
    // The warehouse pie plots SSum; the other two windows both plot TCena, so one statement serves
    // them.
    store.exec(w.valueField == u"SSum"_s ? u"UPDATE Sklad SET SSum = NULL WHERE SID = 2 AND StID = 12"_s
                                         : u"UPDATE Tovar SET TCena = NULL WHERE TID = 2"_s);
    whileShown(w.form(), [&] { expectPointsAreTheRows(); });
    int empty = 0;
    for (int i = 0; i < w.series()->count(); ++i) empty += !w.series()->point(i).color;
    // The row comparison would also pass had the update matched no row; this makes sure an empty
    // value really was loaded.
    EXPECT_GE(empty, 1);
}

TEST_P(ChartLoading, NoRowsShowTheTitleAndNoPoints) {
    for (const QString& table : {u"Nakladnaya"_s, u"Sklad"_s, u"Tovar"_s, u"postavshik"_s})
        store.exec(u"DELETE FROM "_s + table);
    const ChartWindow& w = GetParam();
    QImage image;
    bool buttonShown = false;
    // The picture and the button's visibility are taken inside the callback, because isVisible()
    // is true only while the window itself is shown.
    whileShown(w.form(), [&] {
        image = w.chart()->grab().toImage();
        buttonShown = w.chart()->findChild<QPushButton*>()->isVisible();
    });
    EXPECT_EQ(w.series()->count(), 0);
    // Only the top 60 pixel rows are searched, where the title stands.
    EXPECT_GT(countColor(image, w.titleColor, 60), 50) << "title";
    EXPECT_TRUE(buttonShown);
    // Of the three charts only the bar chart is checked for grey walls.
    if (w.form() == Fmdiagpost) {
        EXPECT_GT(countColor(image, QColor(224, 224, 224), image.height()), 1000) << "walls";
    }
}

TEST_P(ChartLoading, PointWithAnEmptyLabelShowsItsValueAsMark) {
    const ChartWindow& w = GetParam();
    // The labels are blanked before the opening, since points take their labels when the chart
    // loads.
    for (const QString& statement : w.blankLabel) store.exec(statement);
    // Opening alone loads the chart, and the points stay readable after the window closes.
    whileShown(w.form(), [] {});
    kit::chart::Series* s = w.series();
    int blank = 0;
    for (int i = 0; i < s->count(); ++i) {
        // Both conditions are needed: in the warehouse case every sum is 1, so only the empty
        // label tells the row apart, while in the bar case several labels are empty and the value
        // decides.
        if (!s->point(i).label.isEmpty() || s->point(i).value != w.blankValue) continue;
        ++blank;
        EXPECT_EQ(s->markText(i), w.blankMark);
        // With no label to follow it, the legend text is the value and a trailing space.
        EXPECT_EQ(s->legendText(i), kit::chart::valueText(w.blankValue) + u' ');
    }
    // Fails if the loop skipped every point and so checked no mark at all.
    EXPECT_GE(blank, 1);
}

// The entry's name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Windows, ChartLoading, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowSetTest, SupplierWithSeveralGoodsGivesSeveralBarsOfOneSurnameAndOrphansAreLeftOut) {
    whileShown(Fmdiagpost, [] {});
    whileShown(Fmdiagtovar, [] {});
    whileShown(Fmdiagsklad, [] {});
    int kuznetsov = 0;
    for (int i = 0; i < Fmdiagpost->Series1->count(); ++i)
        kuznetsov += Fmdiagpost->Series1->point(i).label == u"Кузнецов"_s;
    // Goods of one supplier are not merged under the surname: six rows give six bars.
    EXPECT_EQ(kuznetsov, 6);
    // Goods 38 names a supplier that does not exist; warehouse record 3/45 goods that do not.
    for (int i = 0; i < Fmdiagtovar->Series1->count(); ++i)
        EXPECT_NE(Fmdiagtovar->Series1->point(i).label, u"Клей-карандаш 21 г"_s);
    EXPECT_EQ(Fmdiagtovar->Series1->count(), 39);
    EXPECT_EQ(Fmdiagsklad->Series1->count(), 29);
}

TEST_F(WindowSetTest, LoadingLeavesTheAnimationAsItWas) {
    // A tick during the opening would change the angle and radii, so the timer is stopped before
    // they are set.
    Fmdiagsklad->Timer1->stop();
    Fmdiagsklad->Series1->setRotationAngle(45);
    Fmdiagsklad->Series1->setCustomXRadius(50);
    Fmdiagsklad->Series1->setCustomYRadius(40);
    whileShown(Fmdiagsklad, [] {});
    // Shows that loading did take place; otherwise the unchanged angle and radii below would prove
    // nothing.
    EXPECT_GT(Fmdiagsklad->Series1->count(), 0);
    EXPECT_EQ(Fmdiagsklad->Series1->rotationAngle(), 45);
    EXPECT_EQ(Fmdiagsklad->Series1->customXRadius(), 50);
    EXPECT_EQ(Fmdiagsklad->Series1->customYRadius(), 40);
}

}  // namespace
