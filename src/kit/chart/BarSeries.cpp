#include "kit/chart/BarSeries.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "kit/chart/Chart.h"
#include "kit/chart/ValueText.h"
#include "kit/chart/View3D.h"

namespace kit::chart {

namespace {

constexpr double kBarShare = 0.7;  // of a slot
constexpr int kTick = 4;
const QColor kWall(224, 224, 224);
const QColor kGrid(160, 160, 160);

// A step of 1, 2 or 5 times a power of ten giving about `count` steps over the range.
double scaleStep(double span, int count) {
    const double raw = span / std::max(1, count);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    return (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * magnitude;
}

}  // namespace

HorizBarSeries::View HorizBarSeries::automatic() const {
    View v;
    for (int i = 0; i < count(); ++i) {
        if (!point(i).color) continue;
        v.values.min = std::min(v.values.min, point(i).value);
        v.values.max = std::max(v.values.max, point(i).value);
    }
    if (v.values.min == v.values.max) v.values.max = v.values.min + 1;
    v.slots = {-0.5, std::max(1, count()) - 0.5};
    return v;
}

double HorizBarSeries::xOf(double value) const {
    const Range& r = drawn_.values;
    return front_.left() + (value - r.min) / (r.max - r.min) * front_.width();
}

double HorizBarSeries::yOf(double slot) const {
    const Range& r = drawn_.slots;
    return front_.top() + front_.height() - (slot - r.min) / (r.max - r.min) * front_.height();
}

// Pixels of the last drawing's axes, read in what the axes show now: a scroll may have moved
// them since.
HorizBarSeries::View HorizBarSeries::current() const { return zoom_ ? *zoom_ : drawn_; }

double HorizBarSeries::valueAt(double x) const {
    const Range r = current().values;
    return r.min + (x - front_.left()) / front_.width() * (r.max - r.min);
}

double HorizBarSeries::slotAt(double y) const {
    const Range r = current().slots;
    return r.min + (front_.top() + front_.height() - y) / front_.height() * (r.max - r.min);
}

void HorizBarSeries::zoomTo(const QRect& pixels) {
    if (front_.isEmpty()) return;
    zoom_ = View{{valueAt(pixels.left()), valueAt(pixels.right() + 1)},
                 {slotAt(pixels.bottom() + 1), slotAt(pixels.top())}};
    changed();
}

void HorizBarSeries::undoZoom() {
    zoom_.reset();
    changed();
}

void HorizBarSeries::scrollBy(QPoint pixels) {
    if (front_.isEmpty()) return;
    View v = current();
    const double dv = pixels.x() / double(front_.width()) * (v.values.max - v.values.min);
    const double ds = pixels.y() / double(front_.height()) * (v.slots.max - v.slots.min);
    v.values = {v.values.min - dv, v.values.max - dv};
    v.slots = {v.slots.min + ds, v.slots.max + ds};
    zoom_ = v;
    changed();
}

void HorizBarSeries::draw(QPainter& painter, const Scene& scene, MarkPainter& callouts) {
    const Chart& owner = *chart();
    const QFontMetrics fm(scene.font);
    const View3D& view = scene.view;

    // The front face leaves room below for the scale and, towards the depth, for the depth.
    QRect area = scene.plot.adjusted(0, 0, 0, -(kTick + fm.height() + 2));
    const double depthLength = view.enabled ? view.depthPercent / 100.0 * std::min(area.width(), area.height()) : 0;
    const QPointF depth = view.depthOffset(depthLength);
    const int dx = int(std::lround(depth.x())), dy = int(std::lround(depth.y()));
    QRect front = area.adjusted(std::max(0, -dx), std::max(0, -dy), -std::max(0, dx), -std::max(0, dy));
    if (front.width() < 2 || front.height() < 2) return;
    const QPointF off(dx, dy);
    const QRect back = front.translated(dx, dy);

    // The scale: whole steps, about one per label's width; unzoomed it reaches out to them.
    View v = zoom_ ? *zoom_ : automatic();
    const int labelWidth = std::max(fm.horizontalAdvance(kit::chart::valueText(v.values.min)),
                                    fm.horizontalAdvance(kit::chart::valueText(v.values.max))) +
                           16;
    double step = scaleStep(v.values.max - v.values.min, front.width() / labelWidth);
    if (!zoom_) {
        v.values = {std::floor(v.values.min / step) * step, std::ceil(v.values.max / step) * step};
        step = scaleStep(v.values.max - v.values.min, front.width() / labelWidth);
    }
    drawn_ = v;
    front_ = front;

    painter.save();
    if (owner.view3DWalls) {
        painter.setPen(Qt::black);
        painter.setBrush(kWall);
        painter.drawPolygon(QPolygonF({front.bottomLeft(), back.bottomLeft(), back.topLeft(), front.topLeft()}));
        painter.drawPolygon(QPolygonF({QPointF(front.bottomLeft()), QPointF(front.bottomRight()),
                                       QPointF(back.bottomRight()), QPointF(back.bottomLeft())}));
    }
    if (owner.frameVisible) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(back);
    }

    // Grid on the back and bottom walls, ticks and labels below the front face.
    if (count() > 0) {
        painter.setFont(scene.font);
        for (double t = std::ceil(v.values.min / step) * step; t <= v.values.max + step * 1e-9; t += step) {
            const double tick = std::fabs(t) < step * 1e-9 ? 0 : t;
            const double x = xOf(tick);
            painter.setPen(QPen(kGrid, 0, Qt::DotLine));
            painter.drawLine(QPointF(x, front.bottom()), QPointF(x, front.bottom()) + off);
            painter.drawLine(QPointF(x, front.top()) + off, QPointF(x, front.bottom()) + off);
            painter.setPen(Qt::black);
            painter.drawLine(QPointF(x, front.bottom()), QPointF(x, front.bottom() + kTick));
            const QString text = kit::chart::valueText(tick);
            painter.drawText(QPointF(x - fm.horizontalAdvance(text) / 2.0, front.bottom() + kTick + 1 + fm.ascent()),
                             text);
        }
    }
    painter.setPen(Qt::black);
    painter.drawLine(front.topLeft(), front.bottomLeft());
    painter.drawLine(front.bottomLeft(), front.bottomRight());

    // The bars, from the bottom slot up, so that a bar's front stands before the top of the one
    // below. Each is cut to the axes' box at its front, and its top and end are drawn from what is
    // left, so the cut holds in depth too.
    const double slotHeight = front.height() / (v.slots.max - v.slots.min);
    const double half = slotHeight * kBarShare / 2;
    const int first = std::max(0, int(std::floor(v.slots.min)));
    const int last = std::min(count() - 1, int(std::ceil(v.slots.max)));
    const QRectF box(front);
    const auto faceOf = [&](int i) {
        const double y = yOf(i), x0 = xOf(0), x1 = xOf(point(i).value);
        return QRectF(QPointF(std::min(x0, x1), y - half), QPointF(std::max(x0, x1), y + half)) & box;
    };
    // Slots thinner than a pixel put many bars on one pixel row; a bar that the later bars of its
    // row cover whole is left out. All bars start at zero, so what covers a row is one span.
    std::vector<bool> hidden(std::size_t(std::max(0, last - first + 1)), false);
    if (slotHeight < 1) {
        std::vector<std::pair<double, double>> rows(std::size_t(front.height() + 2), {1, 0});
        for (int i = last; i >= first; --i) {
            if (!point(i).color) continue;
            const QRectF face = faceOf(i);
            if (face.isEmpty()) continue;
            auto& [from, to] = rows[std::size_t(std::clamp(int(yOf(i)) - front.top(), 0, int(rows.size()) - 1))];
            hidden[std::size_t(i - first)] = from <= face.left() && face.right() <= to;
            from = std::min(from, face.left());
            to = std::max(to, face.right());
        }
    }
    for (int i = first; i <= last; ++i) {
        const Point& p = point(i);
        if (!p.color || hidden[std::size_t(i - first)]) continue;
        const QRectF face = faceOf(i);
        if (face.isEmpty()) continue;
        painter.setPen(Qt::black);
        painter.setBrush(*p.color);
        painter.drawRect(face);
        painter.setBrush(p.color->darker(130));
        const QPointF lid[] = {dy < 0 ? face.topLeft() : face.bottomLeft(),
                               dy < 0 ? face.topRight() : face.bottomRight()};
        painter.drawPolygon(QPolygonF({lid[0], lid[1], lid[1] + off, lid[0] + off}));
        painter.setBrush(p.color->darker(160));
        const QPointF end[] = {dx > 0 ? face.topRight() : face.topLeft(),
                               dx > 0 ? face.bottomRight() : face.bottomLeft()};
        painter.drawPolygon(QPolygonF({end[0], end[1], end[1] + off, end[0] + off}));
        const double x1 = xOf(p.value), y = yOf(i);
        if (y >= front.top() && y <= front.bottom() + 1 && x1 >= front.left() && x1 <= front.right() + 1)
            callouts.add(i, QPointF(x1, y), QPointF(p.value < 0 ? -1 : 1, 0));
    }
    painter.restore();
}

}  // namespace kit::chart
