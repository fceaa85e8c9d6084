#include "kit/chart/Marks.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "kit/chart/Series.h"
#include "kit/chart/ValueText.h"

namespace kit::chart {

namespace {

constexpr int kPadX = 2;  // between a box's frame and its text
constexpr int kPadY = 1;

}  // namespace

// Which pixels of the panel the boxes seen so far cover; outside the panel counts as covered,
// since nothing is drawn there.
class MarkPainter::Coverage {
public:
    explicit Coverage(const QRect& panel)
        : panel_(panel), bits_(std::size_t(std::max(0, panel.width())) * std::max(0, panel.height()), 0) {}

    bool covers(const QRect& r) const {
        const QRect c = (r & panel_).translated(-panel_.topLeft());
        for (int y = c.top(); y <= c.bottom(); ++y)
            if (std::memchr(row(y) + c.left(), 0, std::size_t(c.width()))) return false;
        return true;
    }

    void cover(const QRect& r) {
        const QRect c = (r & panel_).translated(-panel_.topLeft());
        for (int y = c.top(); y <= c.bottom(); ++y) std::memset(row(y) + c.left(), 1, std::size_t(c.width()));
    }

private:
    const quint8* row(int y) const { return bits_.data() + std::size_t(y) * panel_.width(); }
    quint8* row(int y) { return bits_.data() + std::size_t(y) * panel_.width(); }

    QRect panel_;
    std::vector<quint8> bits_;
};

// Mark text is set without kerning, so that a text's width is the sum of its characters'
// advances: boxes are placed, and hidden ones left out, without shaping their texts.
MarkPainter::MarkPainter(const Series& series, const QFont& font, const QRect& panel)
    : series_(series), marks_(series.marks), widths_(series.markWidths()), font_(font), panel_(panel) {
    font_.setKerning(false);
    boxHeight_ = QFontMetrics(font_).height() + 2 * kPadY;
    if (marks_.visible) pending_.reserve(std::size_t(series.count()));
    if (widths_.bounds.size() != std::size_t(series.count()) || widths_.font != font_ || widths_.style != marks_.style)
        widths_ = {font_, marks_.style, std::vector<double>(std::size_t(series.count()), -1)};
}

void MarkPainter::add(int point, QPointF anchor, QPointF direction) {
    if (!marks_.visible) return;
    pending_.push_back({point, anchor, anchor + direction * marks_.arrowLength, direction, {}, {}, false});
}

QRect MarkPainter::boxAt(const Mark& mark, double textWidth) const {
    const int width = int(std::ceil(textWidth)) + 2 * kPadX + 2;
    const QPointF centre = mark.end + QPointF(mark.direction.x() * width / 2.0, mark.direction.y() * boxHeight_ / 2.0);
    return QRect(int(std::lround(centre.x() - width / 2.0)), int(std::lround(centre.y() - boxHeight_ / 2.0)), width,
                 boxHeight_);
}

// The advance of a character that stands on its own; -1 for one that is shaped with its
// neighbours (a combining mark, half of a surrogate pair).
double MarkPainter::advanceOf(QChar c) {
    if (advances_.empty()) advances_.assign(0x10000, -2);
    float& a = advances_[c.unicode()];
    if (a == -2)
        a = c.isSurrogate() || c.category() <= QChar::Mark_Enclosing ? -1
                                                                     : float(QFontMetricsF(font_).horizontalAdvance(c));
    return a;
}

double MarkPainter::widthOf(const QString& text) {
    double sum = 0;
    for (const QChar c : text) {
        const double a = advanceOf(c);
        if (a < 0) return QFontMetricsF(font_).horizontalAdvance(text);
        sum += a;
    }
    return sum;
}

// At least the width of the mark's text. The percentage is bounded without being made: its
// number of digits in the widest digit, from its value in hundredths (looked at from both sides of
// the rounding, so that a value on the edge of a digit is not undercounted).
double MarkPainter::widthBound(int point) {
    double& kept = widths_.bounds[std::size_t(point)];
    if (kept < 0) kept = measureBound(point);
    return kept;
}

double MarkPainter::measureBound(int point) {
    const QString& label = series_.point(point).label;
    double width = widthOf(label.isEmpty() ? series_.valueText(point) : label);
    if (marks_.style != Marks::Style::LabelPercent) return width;
    if (digit_ < 0) {
        for (const QChar c : QStringLiteral("0123456789")) digit_ = std::max(digit_, advanceOf(c));
        const QString sample = percentText(0.5);  // "0,5%": the decimal point and the sign
        percentFixed_ = advanceOf(u' ') + advanceOf(sample[1]) + advanceOf(sample[3]);
        decimalPoint_ = advanceOf(sample[1]);
    }
    const double hundredths = percentOf(series_.point(point).value, series_.absoluteSum()) * 100;
    double widest = 0;
    for (const double h : {hundredths * (1 - 1e-9), hundredths * (1 + 1e-9)}) {
        const long long r = std::llround(h);
        const int whole = r >= 10000 ? 3 : r >= 1000 ? 2 : 1;
        const int decimals = r % 100 == 0 ? 0 : r % 10 == 0 ? 1 : 2;
        widest = std::max(widest, (whole + decimals) * digit_ + (decimals > 0 ? decimalPoint_ : 0));
    }
    return width + percentFixed_ - decimalPoint_ + widest;
}

int MarkPainter::widestBox(int upTo) {
    const auto box = [](double text) { return int(std::ceil(text)) + 2 * kPadX + 2; };
    double widest = 0;
    if (marks_.visible)
        for (int i = 0; i < series_.count() && box(widest) < upTo; ++i)
            if (series_.point(i).color) widest = std::max(widest, widthBound(i));
    return std::min(box(widest), upTo);
}

void MarkPainter::paint(QPainter& painter) {
    if (pending_.empty()) return;
    const QFontMetrics fm(font_);
    Coverage coverage(panel_);
    for (const QRect& r : over_) coverage.cover(r);

    // From the last mark back: each is seen only where the ones after it leave room.
    for (auto m = pending_.rbegin(); m != pending_.rend(); ++m) {
        if (!coverage.covers(boxAt(*m, widthBound(m->point)))) {
            m->text = series_.markText(m->point);
            const QRect box = boxAt(*m, widthOf(m->text));
            if (!coverage.covers(box)) {
                m->box = box;
                coverage.cover(box);
            }
        }
        const QRect line = QRectF(m->anchor, m->end).normalized().toAlignedRect().adjusted(-1, -1, 1, 1);
        m->lineShown = !coverage.covers(line);
    }

    // Lines between two boxes go in one call.
    painter.save();
    painter.setFont(font_);
    QList<QLineF> lines;
    const auto drawLines = [&] {
        if (lines.isEmpty()) return;
        painter.setPen(Qt::black);
        painter.drawLines(lines);
        lines.clear();
    };
    for (const Mark& m : pending_) {
        if (m.lineShown) lines.append(QLineF(m.anchor, m.end));
        if (m.box.isEmpty()) continue;
        drawLines();
        painter.fillRect(m.box, marks_.backColor);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m.box.adjusted(0, 0, -1, -1));
        painter.setPen(marks_.fontColor);
        painter.drawText(QPointF(m.box.left() + 1 + kPadX, m.box.top() + kPadY + fm.ascent()), m.text);
    }
    drawLines();
    painter.restore();
}

}  // namespace kit::chart
