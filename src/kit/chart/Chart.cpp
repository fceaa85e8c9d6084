/*
 * Paints a chart panel from the outside in and turns mouse drags into zooming and scrolling. Each
 * drawing works out the layout afresh: bevels, title and legend take their share, and what remains
 * goes to the series. The mouse handlers keep one gesture in the drag members, which the painting
 * reads to show the zoom rectangle. They pass pixel positions to the series, which keeps the axes'
 * state, and then ask for a redraw.
 */
#include "kit/chart/Chart.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <optional>

#include "kit/chart/LegendBox.h"
#include "kit/chart/Marks.h"
#include "kit/chart/Series.h"

namespace kit::chart {

namespace {

constexpr int kLegendGap = 8;  // between the plotting rectangle and the legend
constexpr int kZoomDrag = 4;   // pixels a drag must go right and down to zoom

// A Qt font is sized in points or in pixels, and pointSizeF() is -1 for the latter, hence two
// branches. Pixel sizes are rounded, 11 at 1.25 giving 14, and kept at 1 or more because Qt
// rejects zero.
QFont zoomed(QFont font, double factor) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(std::max(1, int(font.pixelSize() * factor + 0.5)));
    return font;
}

}  // namespace

// Copies the widget's font once: a later setFont() does not reach the title, while the legend and
// marks ask for font() at each drawing.
Chart::Chart(QWidget* parent) : QWidget(parent) { title.font = font(); }

void Chart::refreshData() {
    if (series_) series_->loadFromSource();
    update();
}

void Chart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChart(painter);
}

// Each bevel drawn takes one pixel off every side, so two of them turn 200 by 100 into 196 by 96.
// The caller must use the returned rectangle.
QRect Chart::drawBevels(QPainter& painter, QRect panel) const {
    for (const Bevel bevel : {bevelOuter, bevelInner}) {
        if (bevel == Bevel::None) continue;
        const QColor light = Qt::white, dark(128, 128, 128);
        const QColor topLeft = bevel == Bevel::Raised ? light : dark;
        const QColor bottomRight = bevel == Bevel::Raised ? dark : light;
        painter.setPen(topLeft);
        painter.drawLine(panel.topLeft(), panel.topRight());
        painter.drawLine(panel.topLeft(), panel.bottomLeft());
        // Drawn second, so the corners shared with the other two edges take this colour.
        painter.setPen(bottomRight);
        painter.drawLine(panel.bottomLeft(), panel.bottomRight());
        painter.drawLine(panel.topRight(), panel.bottomRight());
        panel.adjust(1, 1, -1, -1);
    }
    return panel;
}

// The lines centred at the top, over their box if there is one; returns where the rest begins.
int Chart::drawTitle(QPainter& painter, const QRect& panel) const {
    const int top = panel.top() + 4;
    if (title.text.isEmpty()) return top;
    const QFontMetrics fm(title.font);
    int width = 0;
    for (const QString& line : title.text) width = std::max(width, fm.horizontalAdvance(line));
    const int height = int(title.text.size()) * fm.height();
    const int left = panel.left() + (panel.width() - width) / 2;
    if (title.box) painter.fillRect(QRect(left - 4, top, width + 8, height + 2), *title.box);
    painter.setFont(title.font);
    painter.setPen(title.color);
    for (int i = 0; i < title.text.size(); ++i) {
        const QString& line = title.text[i];
        const int x = panel.left() + (panel.width() - fm.horizontalAdvance(line)) / 2;
        painter.drawText(QPointF(x, top + 1 + i * fm.height() + fm.ascent()), line);
    }
    // Two lines of 15 pixels starting at 4 return 40: two of the six extra pixels belong to the
    // box, four are the gap below it.
    return top + height + 6;
}

void Chart::paintChart(QPainter& painter) {
    painter.save();
    const QRect panel = drawBevels(painter, rect());
    if (gradient.visible) {
        QLinearGradient g(panel.bottomLeft(), panel.topLeft());
        g.setColorAt(0, gradient.startColor);
        g.setColorAt(1, gradient.endColor);
        painter.fillRect(panel, g);
    } else {
        painter.fillRect(panel, palette().window());
    }
    // Keeps a zoomed or shifted plot from painting over the bevels.
    painter.setClipRect(panel);

    const int marginX = panel.width() * 3 / 100, marginY = panel.height() * 4 / 100;
    const int top = drawTitle(painter, panel);
    QRect area(panel.left() + marginX, top, panel.width() - 2 * marginX, panel.bottom() + 1 - marginY - top);
    std::optional<LegendBox> legendBox;
    if (legend.visible && series_) {
        // The legend is measured against the full area first; only then does the plot give up the
        // width it takes.
        legendBox.emplace(*series_, legend.font.value_or(font()), legend.fontColor, area);
        area.setRight(legendBox->rect().left() - kLegendGap);
    }

    const double zoom = view3D.zoomFactor();
    QRectF plot(area);
    // Scales about the centre: 200 by 100 at a factor of 1.2 becomes 240 by 120, reaching 20
    // pixels further left and right.
    QRectF scaled(0, 0, plot.width() * zoom, plot.height() * zoom);
    scaled.moveCenter(plot.center() + QPointF(0, view3D.enabled ? view3D.vertOffset : 0));
    // Read before the zoom: a pie swinging to a third of the zoomed rectangle would leave the chart.
    chartRect_ = area;

    if (series_) {
        QFont markFont = series_->marks.font.value_or(font());
        if (view3D.enabled && view3D.zoomText) markFont = zoomed(markFont, zoom);
        MarkPainter marks(*series_, markFont, panel);
        series_->draw(painter, Scene{panel, area, scaled, view3D, font()}, marks);
        // Must come between draw(), which collects the marks, and paint(), so that the marks know
        // where the legend lies.
        if (legendBox) marks.coveredBy(legendBox->rect());
        marks.paint(painter);
    }
    if (legendBox) legendBox->paint(painter);

    if (dragButton_ == Qt::LeftButton && dragLast_ != dragStart_) {
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Normalized because a drag up or left, which undoes the zoom, gives a rectangle with
        // negative size.
        painter.drawRect(QRect(dragStart_, dragLast_).normalized());
    }
    painter.restore();
}

void Chart::mousePressEvent(QMouseEvent* event) {
    // A second button pressed during a drag is ignored, so the first gesture keeps its start
    // point.
    if (dragButton_ != Qt::NoButton || !series_ || !series_->hasAxes()) return;
    if ((event->button() == Qt::LeftButton && allowZoom) || (event->button() == Qt::RightButton && allowScroll)) {
        dragButton_ = event->button();
        dragStart_ = dragLast_ = event->position().toPoint();
    }
}

void Chart::mouseMoveEvent(QMouseEvent* event) {
    if (dragButton_ == Qt::NoButton) return;
    const QPoint at = event->position().toPoint();
    // Scrolls by the step since the last event, not from the start, because the series adds each
    // step to its current view.
    if (dragButton_ == Qt::RightButton) series_->scrollBy(at - dragLast_);
    dragLast_ = at;
    update();
}

void Chart::mouseReleaseEvent(QMouseEvent* event) {
    // Also ends here when no gesture is running, as a release always names a real button.
    if (event->button() != dragButton_) return;
    const QPoint end = event->position().toPoint();
    if (dragButton_ == Qt::LeftButton) {
        // From (10, 10), a release at (14, 14) zooms, one at (60, 5) undoes the zoom, and one at
        // (13, 40) does neither.
        if (end.x() - dragStart_.x() >= kZoomDrag && end.y() - dragStart_.y() >= kZoomDrag)
            series_->zoomTo(QRect(dragStart_, end));
        else if (end.x() < dragStart_.x() || end.y() < dragStart_.y())
            series_->undoZoom();
    } else if (end != dragLast_) {
        series_->scrollBy(end - dragLast_);
    }
    dragButton_ = Qt::NoButton;
    update();
}

}  // namespace kit::chart
