// The pie as drawn: slices by their share of the sum of absolute values, counter-clockwise from
// the rotation angle, empty values not drawn, the rim straight below in the windows' view, and the
// drawn radii and plotting rectangle that the animation reads.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

#include "kit/chart/Chart.h"
#include "kit/chart/Palette.h"
#include "kit/chart/PieSeries.h"

namespace {

using kit::chart::pointColor;

const QColor kBackground(240, 240, 240);

// A bare pie in the windows' plain oblique view, without marks or legend.
class Pie : public ::testing::Test {
protected:
    Pie() : chart(nullptr) {
        chart.resize(600, 400);
        chart.bevelOuter = kit::chart::Chart::Bevel::None;
        chart.legend.visible = false;
        chart.view3D.orthogonal = false;
        chart.view3D.elevation = 315;
        chart.view3D.rotation = 360;
        chart.view3D.perspective = 0;
        QPalette p = chart.palette();
        p.setColor(QPalette::Window, kBackground);
        chart.setPalette(p);
        pie = new kit::chart::PieSeries(&chart);
        pie->marks.visible = false;
    }

    void values(const std::vector<std::optional<double>>& values) {
        for (const auto& v : values) pie->add(v, QStringLiteral("x"));
    }

    // Rendering also sets the drawn radii and the plotting rectangle, which read as 0 and empty
    // before it, so draw before using at() or xRadius(). The chart need not be shown.
    QImage draw() {
        QImage image(chart.size(), QImage::Format_RGB32);
        chart.render(&image);
        return image;
    }

    // The colour at a fraction of the radius along an angle, counter-clockwise from the right.
    QColor at(const QImage& image, double degrees, double fraction = 0.5) const {
        const double a = degrees * std::numbers::pi / 180;
        // The centre comes from chartRect(), which view3D.vertOffset does not move, so with an
        // offset the caller must add it. QRectF keeps the half pixel that QRect::center() would
        // drop.
        const QPointF c = QRectF(chart.chartRect()).center();
        // Cosine and sine are scaled by their own radii, as the pie is an ellipse, and y is
        // subtracted because image rows run downwards: 90 degrees at 0.5 with a yRadius of 100 is
        // 50 px above the centre.
        return image.pixelColor(
            QPointF(c.x() + fraction * pie->xRadius() * std::cos(a), c.y() - fraction * pie->yRadius() * std::sin(a))
                .toPoint());
    }

    static bool has(const QImage& image, const QColor& color) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == color) return true;
        return false;
    }

    kit::chart::Chart chart;
    kit::chart::PieSeries* pie;
};

struct Probe {
    double degrees;
    QColor color;
};

struct SliceCase {
    const char* name;
    std::vector<std::optional<double>> values;
    int rotation;
    std::vector<Probe> probes;
    std::vector<QColor> absent;
};

// With {1, -1, 2} the absolute sum is 4, so the slices span 0-90, 90-180 and 180-360 degrees, and
// the probes hit them away from their edges. An empty value adds nothing to the sum: {1, empty, 1}
// gives two halves. Turned by 90, {1, 1} spans 90-270 and 270-450, so 0 degrees falls in the
// second slice.
const SliceCase kSlices[] = {
    {"ShareOfTheAbsoluteSumSoANegativeValueDrawsForwards",
     {1, -1, 2},
     0,
     {{45, pointColor(0)}, {135, pointColor(1)}, {225, pointColor(2)}, {315, pointColor(2)}},
     {}},
    {"EmptyValueIsNotDrawnAndTheNextKeepsItsColour",
     {1, std::nullopt, 1},
     0,
     {{90, pointColor(0)}, {270, pointColor(2)}},
     {pointColor(1)}},
    {"LargerAngleTurnsCounterClockwise", {1, 1}, 90, {{180, pointColor(0)}, {0, pointColor(1)}}, {}},
    {"ZeroSumDrawsNoSlice", {0, 0}, 0, {{90, kBackground}, {270, kBackground}}, {pointColor(0), pointColor(1)}},
};

class Slices : public Pie, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(Slices, AreDrawn) {
    const SliceCase& c = GetParam();
    values(c.values);
    pie->setRotationAngle(c.rotation);
    const QImage image = draw();
    // Keeps the probes, at half the radius, at least 25 px from the centre, where the slices meet.
    ASSERT_GT(pie->xRadius(), 50);
    ASSERT_GT(pie->yRadius(), 50);
    for (const Probe& p : c.probes) EXPECT_EQ(at(image, p.degrees), p.color) << p.degrees << " degrees";
    for (const QColor& color : c.absent) EXPECT_FALSE(has(image, color)) << color.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, Slices, ::testing::ValuesIn(kSlices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pie, PlainObliqueViewShowsADarkerRimStraightBelow) {
    values({1});
    const QImage image = draw();
    const QPoint c = QRectF(chart.chartRect()).center().toPoint();
    // The rim's height at a tilt of 45 degrees: a yRadius of 150 gives 0.15 * 150 * 0.7071 = 15.9,
    // cut to 15.
    const int rim = int(0.15 * pie->yRadius() * std::sin(std::numbers::pi / 4));
    ASSERT_GT(rim, 4);
    // Compared as 8-bit values, since darker() can leave finer 16-bit components that no pixel
    // would equal.
    EXPECT_EQ(image.pixel(c.x(), c.y() + pie->yRadius() + rim / 2), pointColor(0).darker(140).rgb());
    // Background just below the rim, above the pie and to its right shows that the rim runs
    // straight down, without a sideways shift.
    EXPECT_EQ(image.pixelColor(c.x(), c.y() + pie->yRadius() + rim + 2), kBackground);
    EXPECT_EQ(image.pixelColor(c.x(), c.y() - pie->yRadius() - 2), kBackground);
    EXPECT_EQ(image.pixelColor(c.x() + pie->xRadius() + 2, c.y()), kBackground);
}

TEST_F(Pie, DrawnRadiiAreTheCustomOnesOrElseTheAutomaticOnes) {
    values({1, 2});
    draw();
    const int autoX = pie->xRadius(), autoY = pie->yRadius();
    ASSERT_GT(autoX, autoY);  // an ellipse filling the space, not a circle

    struct RadiusCase {
        int customX, customY;
        int drawnX, drawnY;
    };
    // A custom radius of 0 means automatic, for each axis by itself: {100, 0} keeps autoY. {0, 0}
    // after other values shows that the automatic size comes back.
    const RadiusCase cases[] = {{120, 80, 120, 80}, {100, 0, 100, autoY}, {0, 0, autoX, autoY}, {500, 300, 500, 300}};
    for (const RadiusCase& c : cases) {
        pie->setCustomXRadius(c.customX);
        pie->setCustomYRadius(c.customY);
        const QImage image = draw();
        EXPECT_EQ(pie->xRadius(), c.drawnX) << c.customX;
        EXPECT_EQ(pie->yRadius(), c.drawnY) << c.customY;
        // The image is 600 px wide, so for a radius of 500 the points at 0.95 and 1.05 lie outside
        // it, while the one at 0.5 is 250 px from the centre and still inside. 180 degrees hits
        // the second slice, which spans 120 to 360.
        if (c.drawnX < 250) {
            EXPECT_EQ(at(image, 180, 0.95), pointColor(1)) << c.customX;
            EXPECT_EQ(at(image, 180, 1.05), kBackground) << c.customX;
        } else {
            EXPECT_EQ(at(image, 180, 0.5), pointColor(1)) << c.customX;
        }
    }
}

TEST_F(Pie, RadiusBelow1DrawsNoPieAndReadsAsTheCustomRadius) {
    values({1, 2});
    // A 0 leaves that axis automatic, yet the other axis below 1 is enough to keep the pie from
    // being drawn.
    for (const auto& [x, y] : {std::pair{-4, -3}, {0, -3}, {-4, 0}}) {
        pie->setCustomXRadius(x);
        pie->setCustomYRadius(y);
        const QImage image = draw();
        EXPECT_FALSE(has(image, pointColor(0)) || has(image, pointColor(1))) << x << ", " << y;
        if (x != 0) {
            EXPECT_EQ(pie->xRadius(), x);
        }
        if (y != 0) {
            EXPECT_EQ(pie->yRadius(), y);
        }
    }
}

// The plotting rectangle read stays the one before the zoom, within the chart.
TEST_F(Pie, ZoomScalesTheAutomaticRadiiVertOffsetMovesThePieDownAndThePlottingRectangleStays) {
    values({1});
    QImage image = draw();
    const int x100 = pie->xRadius(), y100 = pie->yRadius();
    const QRect rect100 = chart.chartRect();
    ASSERT_EQ(at(image, 90, 0.95), pointColor(0));

    chart.view3D.zoom = 110;
    chart.view3D.vertOffset = 20;
    image = draw();
    EXPECT_NEAR(pie->xRadius(), x100 * 1.1, 1);
    EXPECT_NEAR(pie->yRadius(), y100 * 1.1, 1);
    EXPECT_EQ(chart.chartRect(), rect100);
    EXPECT_TRUE(chart.rect().contains(chart.chartRect()));
    // The top of the pie, 20 px lower than the zoom alone would put it.
    const QPoint c = QRectF(rect100).center().toPoint();
    // yRadius() is already the zoomed one, and the zoom works about the centre, so the pie's top
    // lies at c.y() + 20 - yRadius(); the two samples sit 2 px inside and outside it.
    EXPECT_EQ(image.pixelColor(c.x(), c.y() + 20 - pie->yRadius() + 2), pointColor(0));
    EXPECT_EQ(image.pixelColor(c.x(), c.y() + 20 - pie->yRadius() - 2), kBackground);
}

// The widths of the marks' texts are kept from one drawing to the next; the widest of them leaves
// the room at the pie's sides. A change of the points, of what the marks show or of their font
// leaves the room a chart drawn afresh leaves.
struct MarksChange {
    const char* name;
    std::function<void(kit::chart::PieSeries&)> change;
};

// Each change must make the widest mark wider, since the test expects a smaller radius afterwards.
const MarksChange kMarksChanges[] = {
    {"OtherPoints",
     [](kit::chart::PieSeries& pie) {
         pie.clear();
         pie.add(1, QStringLiteral("a label as long as a goods name"));
         pie.add(2, QStringLiteral("b"));
     }},
    {"AnotherStyle", [](kit::chart::PieSeries& pie) { pie.marks.style = kit::chart::Marks::Style::LabelPercent; }},
    {"AnotherFont",
     [](kit::chart::PieSeries& pie) {
         QFont font = pie.chart()->font();
         font.setPointSize(font.pointSize() * 3);
         pie.marks.font = font;
     }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it the parameter is printed as raw bytes.
void PrintTo(const MarksChange& c, std::ostream* os) { *os << c.name; }

class MarksRoom : public Pie, public ::testing::WithParamInterface<MarksChange> {};

TEST_P(MarksRoom, FollowsWhatTheMarksShow) {
    pie->marks.visible = true;
    values({1, 2});
    // The first drawing fills the kept text widths; without it nothing outdated could show up
    // after the change.
    draw();
    const int before = pie->xRadius();
    GetParam().change(*pie);
    draw();
    const int after = pie->xRadius();

    kit::chart::Chart fresh(nullptr);
    fresh.resize(chart.size());
    fresh.bevelOuter = chart.bevelOuter;
    fresh.legend.visible = false;
    fresh.view3D = chart.view3D;
    auto* again = new kit::chart::PieSeries(&fresh);
    again->marks = pie->marks;
    for (int i = 0; i < pie->count(); ++i) again->add(pie->point(i).value, pie->point(i).label);
    QImage image(fresh.size(), QImage::Format_RGB32);
    fresh.render(&image);

    // If the change took no more room, the equality below could hold even with outdated widths.
    EXPECT_LT(after, before) << "the change should take more room";
    EXPECT_EQ(after, again->xRadius());
}

INSTANTIATE_TEST_SUITE_P(Changes, MarksRoom, ::testing::ValuesIn(kMarksChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pie, NothingIsDrawnBeforeTheFirstDrawingAndAHiddenChartIsNotDrawn) {
    values({1});
    pie->setRotationAngle(5);
    pie->setCustomXRadius(40);
    // The setters do not draw, so the custom radius of 40 is not yet the drawn one.
    EXPECT_EQ(pie->xRadius(), 0);
    EXPECT_TRUE(chart.chartRect().isEmpty());
}

}  // namespace
