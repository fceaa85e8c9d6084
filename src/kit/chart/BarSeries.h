#pragma once

#include <optional>

#include "kit/chart/Series.h"

namespace kit::chart {

// Horizontal bars: one slot per point from the bottom up, each bar 70 % of its slot and as deep
// as the 3-D view, its top and end darker; the values on the horizontal axis, the vertical axis
// without labels, walls at the left and the bottom of the axes' box.
class HorizBarSeries : public Series {
    Q_OBJECT
public:
    using Series::Series;

    struct Range {
        double min = 0;
        double max = 0;
        bool operator==(const Range&) const = default;
    };
    // What the axes showed at the last drawing: the values across, the slots (point positions)
    // up. Unzoomed, the values run from 0 or below to 0 or above, out to whole steps of the scale.
    Range valueRange() const { return drawn_.values; }
    Range slotRange() const { return drawn_.slots; }
    bool isZoomed() const { return zoom_.has_value(); }
    // The front face of the axes' box at the last drawing.
    QRect axesRect() const { return front_; }

    void draw(QPainter& painter, const Scene& scene, MarkPainter& callouts) override;
    bool hasAxes() const override { return true; }
    // A rectangle of the axes' box becomes the whole of it.
    void zoomTo(const QRect& pixels) override;
    void undoZoom() override;
    // The axes' contents follow the mouse.
    void scrollBy(QPoint pixels) override;

private:
    struct View {
        Range values;
        Range slots;
    };
    View automatic() const;
    View current() const;
    double xOf(double value) const;
    double yOf(double slot) const;
    double valueAt(double x) const;
    double slotAt(double y) const;

    std::optional<View> zoom_;
    View drawn_;
    QRect front_;
};

}  // namespace kit::chart
