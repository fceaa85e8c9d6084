#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

namespace kit::chart {

class Series;

// The callouts of a series: per point a text in a framed box, joined to its point by a black line
// of `arrowLength` pixels.
struct Marks {
    enum class Style {
        Label,         // the label, or the formatted value when the label is empty
        LabelPercent,  // that, one space and the percentage
    };
    bool visible = true;
    Style style = Style::Label;
    int arrowLength = 8;
    std::optional<QFont> font;  // the chart's font when not set
    QColor fontColor = Qt::black;
    QColor backColor{255, 255, 128};
};

// What a series keeps of its marks from one drawing to the next: each point's bound on the width
// of its text, measured in a font and style, for as long as the points stay as they are. A turning
// pie draws the same texts at every tick.
struct MarkWidths {
    QFont font;
    Marks::Style style = Marks::Style::Label;
    std::vector<double> bounds;  // by point; negative: not measured yet
};

// Draws the marks of one drawing in the order they are added, later ones over earlier ones.
// What cannot be seen is left out before any text is made or measured: a mark outside the panel,
// and a box or line that the boxes after it (or the areas given as drawn over the marks) cover
// whole. So a pie of many thousands of points costs the marks one can see.
class MarkPainter {
public:
    MarkPainter(const Series& series, const QFont& font, const QRect& panel);

    // A mark of the point joined to `anchor`; its line runs along `direction` (a unit vector)
    // and its box lies beyond the line's end on that side.
    void add(int point, QPointF anchor, QPointF direction);
    // The height of every box and at least the width of the widest (or `upTo`, if that is less),
    // for the room a series leaves around its points.
    int boxHeight() const { return boxHeight_; }
    int widestBox(int upTo);
    // An area that is drawn over the marks, such as the legend.
    void coveredBy(const QRect& area) { over_.push_back(area); }
    void paint(QPainter& painter);

private:
    struct Mark {
        int point;
        QPointF anchor;
        QPointF end;
        QPointF direction;
        QRect box;  // empty while hidden
        QString text;
        bool lineShown = false;
    };
    class Coverage;

    QRect boxAt(const Mark& mark, double textWidth) const;
    double widthBound(int point);
    double measureBound(int point);
    double widthOf(const QString& text);
    double advanceOf(QChar c);

    const Series& series_;
    const Marks& marks_;
    MarkWidths& widths_;
    QFont font_;
    QRect panel_;
    int boxHeight_ = 0;
    double digit_ = -1;  // the widest digit, a space with the decimal point and "%", the point
    double percentFixed_ = 0;
    double decimalPoint_ = 0;
    std::vector<Mark> pending_;
    std::vector<QRect> over_;
    std::vector<float> advances_;
};

}  // namespace kit::chart
