#pragma once

#include <QColor>
#include <QObject>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "kit/chart/Marks.h"

class QPainter;

namespace kit {
class DataSet;
}

namespace kit::chart {

class Chart;
struct View3D;

// A point of a series. A point without a colour (its value was empty) is not drawn.
struct Point {
    QString label;
    double value = 0;
    std::optional<QColor> color;
};

// What one drawing of the chart gives its series.
struct Scene {
    QRect panel;    // inside the bevels: what is drawn at all
    QRect plot;     // the plotting rectangle: inside the margins, less title and legend
    QRectF zoomed;  // the plotting rectangle after the 3-D zoom and vertical offset
    const View3D& view;
    QFont font;  // the chart's own
};

// The points of a chart, each coloured by its position, with their texts and marks; bound to a
// cursor from which the chart loads them.
class Series : public QObject {
    Q_OBJECT
public:
    // The chart takes the series as its own.
    explicit Series(Chart* chart);

    Chart* chart() const { return chart_; }

    void clear();
    // The point's colour comes from its position; an empty value gives a point of value 0 and
    // no colour.
    void add(std::optional<double> value, const QString& label);
    int count() const { return int(points_.size()); }
    const Point& point(int i) const { return points_[std::size_t(i)]; }
    // The sum of the absolute values: slices take their share of it.
    double absoluteSum() const { return absoluteSum_; }

    // The cursor the points come from, its field of the labels and its field of the values, both
    // columns of its rows.
    void setDataSource(DataSet* source, const QString& labelField, const QString& valueField);
    // Empties the series and appends a point per row of the cursor, in its order, read afresh in
    // one statement by the cursor's read plan; the cursor itself does not move.
    void loadFromSource();

    QString valueText(int i) const;
    QString percentText(int i) const;
    QString markText(int i) const;
    // The formatted value, one space and the label.
    QString legendText(int i) const;

    Marks marks;
    // What the marks' painter keeps of these points between drawings.
    MarkWidths& markWidths() const { return markWidths_; }

    // Drawing, by the chart. A series reads the scene and draws itself and its marks; the marks
    // are painted last, with what the chart draws over them excluded.
    virtual void draw(QPainter& painter, const Scene& scene, MarkPainter& callouts) = 0;
    // Mouse zoom and scroll, on series that have axes.
    virtual bool hasAxes() const { return false; }
    virtual void zoomTo(const QRect&) {}
    virtual void undoZoom() {}
    virtual void scrollBy(QPoint) {}

protected:
    void changed();

private:
    // The points' texts and shares change, so what was measured of them goes.
    void pointsChanged();

    Chart* chart_;
    std::vector<Point> points_;
    double absoluteSum_ = 0;
    mutable MarkWidths markWidths_;
    DataSet* source_ = nullptr;
    QString labelField_;
    QString valueField_;
};

}  // namespace kit::chart
