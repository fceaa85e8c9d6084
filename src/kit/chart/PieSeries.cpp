#include "kit/chart/PieSeries.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/chart/Chart.h"
#include "kit/chart/View3D.h"

namespace kit::chart {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A piece of the pie to fill: one slice, or a run of slices narrower than a pixel at the rim,
// which is filled in the colour of the slice at its middle.
struct Wedge {
    double from;  // degrees, counter-clockwise
    double to;
    QColor color;
};

// The ellipse of a pie face, and points on it by angle.
struct Face {
    QPointF centre;
    double rx;
    double ry;
    QPointF at(double degrees) const {
        const double a = radians(degrees);
        return centre + QPointF(rx * std::cos(a), -ry * std::sin(a));
    }
    // Points along the arc from one angle to another, close enough that no chord strays half a
    // pixel from the ellipse.
    void arc(QPolygonF& out, double from, double to) const {
        const double r = std::max(rx, ry);
        const double step = std::min(10.0, 2 * std::acos(std::max(0.0, 1 - 0.5 / r)) * 180 / std::numbers::pi);
        const int n = std::max(1, int(std::ceil(std::fabs(to - from) / step)));
        for (int k = 0; k <= n; ++k) out.append(at(from + (to - from) * k / n));
    }
};

// Slices by their share of the sum of absolute values, consecutive ones narrower than a pixel
// at the rim joined into one wedge.
std::vector<Wedge> wedgesOf(const Series& series, double start, double radius) {
    std::vector<Wedge> wedges;
    const double sum = series.absoluteSum();
    const double pixel = 180 / (std::numbers::pi * std::max(radius, 1.0));  // degrees per pixel of rim
    double at = start;
    double runFrom = start;
    std::vector<std::pair<double, QColor>> run;  // end angle and colour of each slice in the run
    const auto flush = [&] {
        if (run.empty()) return;
        const double middle = (runFrom + at) / 2;
        auto it = std::find_if(run.begin(), run.end(), [&](const auto& s) { return s.first >= middle; });
        wedges.push_back({runFrom, at, it == run.end() ? run.back().second : it->second});
        run.clear();
    };
    for (int i = 0; i < series.count(); ++i) {
        const Point& p = series.point(i);
        if (!p.color) continue;
        const double span = std::fabs(p.value) / sum * 360;
        if (span <= 0) continue;
        if (span >= pixel) {
            flush();
            wedges.push_back({at, at + span, *p.color});
            at += span;
            runFrom = at;
            continue;
        }
        at += span;
        run.emplace_back(at, *p.color);
        if (at - runFrom >= pixel) {
            flush();
            runFrom = at;
        }
    }
    flush();
    return wedges;
}

}  // namespace

void PieSeries::setRotationAngle(int degrees) {
    if (degrees == rotationAngle_) return;
    rotationAngle_ = degrees;
    changed();
}

void PieSeries::setCustomXRadius(int pixels) {
    if (pixels == customXRadius_) return;
    customXRadius_ = pixels;
    changed();
}

void PieSeries::setCustomYRadius(int pixels) {
    if (pixels == customYRadius_) return;
    customYRadius_ = pixels;
    changed();
}

void PieSeries::draw(QPainter& painter, const Scene& scene, MarkPainter& callouts) {
    const View3D& view = scene.view;
    const double depthShare = view.enabled ? view.depthPercent / 100.0 : 0.0;
    const QPointF unitDepth = view.depthOffset(depthShare);  // per pixel of vertical radius

    // The automatic radii fill the plotting rectangle, less room for the rim and for the marks:
    // their height above and below, the widest of them (up to a quarter of the width) at the sides.
    const int roomY = marks.visible ? marks.arrowLength + callouts.boxHeight() : 0;
    const int roomX = marks.visible ? marks.arrowLength + callouts.widestBox(scene.plot.width() / 4) : 0;
    const double autoY = (scene.plot.height() / 2.0 - roomY) / (1 + std::fabs(unitDepth.y()));
    const double autoX = scene.plot.width() / 2.0 - roomX - std::fabs(unitDepth.x()) * autoY;
    const double zoom = view.zoomFactor();
    xRadius_ = customXRadius_ != 0 ? customXRadius_ : int(std::lround(std::max(0.0, autoX) * zoom));
    yRadius_ = customYRadius_ != 0 ? customYRadius_ : int(std::lround(std::max(0.0, autoY) * zoom));
    if (xRadius_ < 1 || yRadius_ < 1 || absoluteSum() == 0) return;

    const Face top{scene.zoomed.center(), double(xRadius_), double(yRadius_)};
    const QPointF depth = unitDepth * yRadius_;
    const Face bottom{top.centre + depth, top.rx * view.farScale(), top.ry * view.farScale()};
    const std::vector<Wedge> wedges = wedgesOf(*this, rotationAngle_, std::max(top.rx, top.ry));

    // The rim shows where the ellipse's outward normal leans towards the depth: half a turn
    // about this angle.
    const bool rim = !depth.isNull();
    const double facing = std::atan2(-depth.y() / top.ry, depth.x() / top.rx) * 180 / std::numbers::pi;
    const auto seen = [&](double degrees) {
        const double d = std::remainder(degrees - facing, 360.0);
        return std::fabs(d) < 90;
    };

    painter.save();
    painter.setPen(Qt::NoPen);
    QPolygonF polygon;
    if (rim) {
        for (const Wedge& w : wedges) {
            // The wedge's part of the seen half, in a turn starting where that half begins.
            const double begin = facing - 90;
            const double from = begin + std::fmod(std::fmod(w.from - begin, 360.0) + 360.0, 360.0);
            const double to = from + (w.to - w.from);
            for (const double half : {begin, begin + 360}) {
                const double a = std::max(from, half), b = std::min(to, half + 180);
                if (a >= b) continue;
                polygon.clear();
                top.arc(polygon, a, b);
                QPolygonF back;
                bottom.arc(back, a, b);
                for (auto p = back.crbegin(); p != back.crend(); ++p) polygon.append(*p);
                painter.setBrush(w.color.darker(140));
                painter.drawPolygon(polygon);
            }
        }
    }
    for (const Wedge& w : wedges) {
        polygon.clear();
        polygon.append(top.centre);
        top.arc(polygon, w.from, w.to);
        painter.setBrush(w.color);
        painter.drawPolygon(polygon);
    }
    painter.restore();

    // Marks at the middle of each slice, on the rim's lower edge where the rim shows.
    const double sum = absoluteSum();
    double at = rotationAngle_;
    for (int i = 0; i < count(); ++i) {
        const Point& p = point(i);
        if (!p.color) continue;
        const double span = std::fabs(p.value) / sum * 360;
        const double middle = at + span / 2;
        at += span;
        const QPointF anchor = rim && seen(middle) ? bottom.at(middle) : top.at(middle);
        const double a = radians(middle);
        callouts.add(i, anchor, QPointF(std::cos(a), -std::sin(a)));
    }
}

}  // namespace kit::chart
