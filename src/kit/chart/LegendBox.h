#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;

namespace kit::chart {

class Series;

// The legend at the right of a chart: one entry per point from the first, as many as fit in the
// height given, each a colour box, the formatted value, one space and the label. Only the entries
// shown are measured; without points the frame stays, empty.
class LegendBox {
public:
    // `area` is where the legend may lie; it takes its right edge.
    LegendBox(const Series& series, const QFont& font, const QColor& textColor, const QRect& area);

    QRect rect() const { return frame_; }
    int shown() const { return shown_; }
    void paint(QPainter& painter) const;

private:
    const Series& series_;
    QFont font_;
    QColor textColor_;
    QRect frame_;
    int shown_ = 0;
    int entryHeight_ = 0;
    int symbolWidth_ = 0;
};

}  // namespace kit::chart
