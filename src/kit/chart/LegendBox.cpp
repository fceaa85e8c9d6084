/*
 * Lays out and paints a legend: a framed column with a colour box and a text for each point. The
 * constructor does the measuring, so the chart can take the frame's width off the plot before
 * anything is drawn; paint() then reuses those sizes.
 */
#include "kit/chart/LegendBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "kit/chart/Series.h"

namespace kit::chart {

namespace {

constexpr int kPadding = 4;  // inside the frame, around the entries
constexpr int kGap = 4;      // between a colour box and its text

}  // namespace

LegendBox::LegendBox(const Series& series, const QFont& font, const QColor& textColor, const QRect& area)
    : series_(series), font_(font), textColor_(textColor) {
    const QFontMetrics fm(font_);
    entryHeight_ = fm.height() + 1;
    symbolWidth_ = std::max(8, fm.height() + 2);
    // With an area 100 high and entries of 16, (100 - 8) / 16 leaves room for 5. Further points
    // are dropped, and an area too short for one entry shows none.
    const int room = (area.height() - 2 * kPadding) / entryHeight_;
    shown_ = std::clamp(room, 0, series_.count());
    int textWidth = 0;
    for (int i = 0; i < shown_; ++i) textWidth = std::max(textWidth, fm.horizontalAdvance(series_.legendText(i)));
    const int width = 2 * kPadding + symbolWidth_ + kGap + textWidth;
    // An empty legend still gets a frame one entry high.
    const int height = 2 * kPadding + std::max(shown_, 1) * entryHeight_;
    frame_ = QRect(area.right() + 1 - width, area.top(), width, height);
}

void LegendBox::paint(QPainter& painter) const {
    painter.save();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // An outlined drawRect() covers one pixel more each way, so the size is cut to stay inside the
    // frame.
    painter.drawRect(frame_.adjusted(0, 0, -1, -1));
    painter.setFont(font_);
    const QFontMetrics fm(font_);
    for (int i = 0; i < shown_; ++i) {
        const int top = frame_.top() + kPadding + i * entryHeight_;
        const QRect symbol(frame_.left() + kPadding, top + 2, symbolWidth_, entryHeight_ - 4);
        const auto& color = series_.point(i).color;
        painter.setPen(Qt::black);
        // A point without a colour keeps its entry but shows only the outline.
        painter.setBrush(color ? QBrush(*color) : QBrush(Qt::NoBrush));
        painter.drawRect(symbol.adjusted(0, 0, -1, -1));
        painter.setPen(textColor_);
        painter.drawText(QPointF(symbol.right() + 1 + kGap, top + fm.ascent()), series_.legendText(i));
    }
    painter.restore();
}

}  // namespace kit::chart
