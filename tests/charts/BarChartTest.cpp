// Horizontal bars: 70 % of their slot, from zero to their value on the horizontal axis, and the
// mouse zoom and scroll of the axes.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cmath>

#include "kit/chart/BarSeries.h"
#include "kit/chart/Chart.h"
#include "kit/chart/Palette.h"

namespace {

using kit::chart::pointColor;
using Range = kit::chart::HorizBarSeries::Range;

class Bars : public ::testing::Test {
protected:
    Bars() : chart(nullptr) {
        chart.resize(600, 400);
        chart.legend.visible = false;
        bars = new kit::chart::HorizBarSeries(&chart);
        bars->marks.visible = false;
        for (const double v : {100.0, 200.0, -50.0, 300.0}) bars->add(v, QStringLiteral("x"));
    }

    QImage draw() {
        QImage image(chart.size(), QImage::Format_RGB32);
        chart.render(&image);
        return image;
    }

    // Pixels of the axes' front face, from the ranges of the last drawing.
    double xOf(double value) const {
        const Range r = bars->valueRange();
        const QRect f = bars->axesRect();
        return f.left() + (value - r.min) / (r.max - r.min) * f.width();
    }
    double yOf(double slot) const {
        const Range r = bars->slotRange();
        const QRect f = bars->axesRect();
        return f.top() + f.height() - (slot - r.min) / (r.max - r.min) * f.height();
    }
    QPoint pixelOf(double value, double slot) const { return QPointF(xOf(value), yOf(slot)).toPoint(); }

    // The height of the run of the colour through the point, up and down.
    static int runThrough(const QImage& image, QPoint p, const QColor& color) {
        if (image.pixelColor(p) != color) return 0;
        int top = p.y(), bottom = p.y();
        while (top > 0 && image.pixelColor(p.x(), top - 1) == color) --top;
        while (bottom + 1 < image.height() && image.pixelColor(p.x(), bottom + 1) == color) ++bottom;
        return bottom - top + 1;
    }

    kit::chart::Chart chart;
    kit::chart::HorizBarSeries* bars;
};

TEST_F(Bars, TakeSeventyPerCentOfTheirSlotFromZeroToTheirValue) {
    const QImage image = draw();
    const Range values = bars->valueRange();
    EXPECT_LE(values.min, -50);
    EXPECT_GE(values.max, 300);
    const double slot = bars->axesRect().height() / 4.0;
    for (int i = 0; i < 4; ++i) {
        const double value = bars->point(i).value;
        // The black outline takes a pixel at each edge.
        EXPECT_NEAR(runThrough(image, pixelOf(value / 2, i), pointColor(i)), 0.7 * slot - 1, 1.5) << i;
        EXPECT_NE(image.pixelColor(pixelOf(-value / 2, i)), pointColor(i)) << i;
    }
}

TEST_F(Bars, MouseZoomsToADraggedRectangleScrollsWithTheOtherButtonAndADragUpOrLeftUndoes) {
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    draw();
    const Range values = bars->valueRange(), slots = bars->slotRange();
    const auto drag = [&](Qt::MouseButton button, QPoint from, QPoint to) {
        QTest::mousePress(&chart, button, {}, from);
        QTest::mouseMove(&chart, (from + to) / 2);
        QTest::mouseMove(&chart, to);
        QTest::mouseRelease(&chart, button, {}, to);
        draw();
    };

    // Right and down from (0, slot 1.5) to (200, slot -0.5): those become the axes' ends.
    drag(Qt::LeftButton, pixelOf(0, 1.5), pixelOf(200, -0.5));
    ASSERT_TRUE(bars->isZoomed());
    EXPECT_NEAR(bars->valueRange().min, 0, 3);
    EXPECT_NEAR(bars->valueRange().max, 200, 3);
    EXPECT_NEAR(bars->slotRange().min, -0.5, 0.05);
    EXPECT_NEAR(bars->slotRange().max, 1.5, 0.05);

    // Scrolling moves the contents with the mouse: 100 to the right shows less of the right.
    const Range zoomed = bars->valueRange();
    const QPoint start = bars->axesRect().center();
    const double perPixel = (zoomed.max - zoomed.min) / bars->axesRect().width();
    drag(Qt::RightButton, start, start + QPoint(100, 0));
    EXPECT_NEAR(bars->valueRange().min, zoomed.min - 100 * perPixel, perPixel);
    EXPECT_NEAR(bars->valueRange().max, zoomed.max - 100 * perPixel, perPixel);
    EXPECT_NEAR(bars->slotRange().min, -0.5, 0.05);

    struct Undo {
        QPoint by;
        bool undoes;
    };
    for (const Undo u : {Undo{{2, 2}, false}, {{-40, -40}, true}, {{40, -40}, true}, {{-40, 40}, true}}) {
        drag(Qt::LeftButton, pixelOf(100, 1.5), pixelOf(200, -0.5));
        ASSERT_TRUE(bars->isZoomed());
        drag(Qt::LeftButton, start, start + u.by);
        EXPECT_EQ(!bars->isZoomed(), u.undoes) << u.by.x() << ", " << u.by.y();
    }
    EXPECT_EQ(bars->valueRange(), values);
    EXPECT_EQ(bars->slotRange(), slots);
}

TEST_F(Bars, ZoomedBarsAreCutAtTheAxesBox) {
    draw();
    // The left half of the values and the two bottom slots.
    bars->zoomTo(QRect(pixelOf(0, 1.5), pixelOf(150, -0.5)).adjusted(0, 0, -1, -1));
    const QImage image = draw();
    const QRect front = bars->axesRect();
    const int depth = int(std::lround(0.15 * std::min(front.width(), front.height() + 1)));
    // Bar 1 (200) runs out of the box on the right; bar 2 sits above it.
    EXPECT_EQ(image.pixelColor(front.right() - 3, int(yOf(1))), pointColor(1));
    EXPECT_NE(image.pixelColor(front.right() + depth + 3, int(yOf(1))), pointColor(1).darker(160));
    EXPECT_NE(image.pixelColor(front.right() + depth + 3, int(yOf(1))), pointColor(1));
    for (int y = front.top() - depth; y < front.top(); ++y)
        EXPECT_NE(image.pixelColor(front.left() + 5, y), pointColor(2)) << y;
}

TEST_F(Bars, MouseDoesNothingWithZoomAndScrollOff) {
    chart.allowZoom = false;
    chart.allowScroll = false;
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    draw();
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mousePress(&chart, button, {}, pixelOf(0, 1.5));
        QTest::mouseMove(&chart, pixelOf(200, -0.5));
        QTest::mouseRelease(&chart, button, {}, pixelOf(200, -0.5));
        EXPECT_FALSE(bars->isZoomed());
    }
}

}  // namespace
