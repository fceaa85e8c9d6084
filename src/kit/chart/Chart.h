#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "kit/chart/View3D.h"

namespace kit::chart {

class Series;

// A chart panel: bevels, a vertical gradient, a title centred at the top, a legend at the right
// and one series in the plotting rectangle between them, in 3-D. Set it up before it is first
// shown; changes to a shown chart take effect at its next drawing (update()).
// Nothing is drawn while the chart is hidden.
class Chart : public QWidget {
    Q_OBJECT
public:
    explicit Chart(QWidget* parent);

    enum class Bevel { None, Lowered, Raised };

    struct Title {
        QStringList text;
        QFont font;
        QColor color = Qt::blue;
        std::optional<QColor> box;  // a filled box behind the lines
    };
    struct Gradient {
        bool visible = false;
        QColor startColor = Qt::white;  // at the bottom edge
        QColor endColor = Qt::yellow;   // at the top edge
    };
    struct Legend {
        bool visible = true;
        std::optional<QFont> font;  // the chart's font when not set
        QColor fontColor = Qt::black;
    };

    Title title;
    Gradient gradient;
    Legend legend;
    View3D view3D;
    Bevel bevelOuter = Bevel::Raised;
    Bevel bevelInner = Bevel::None;
    bool view3DWalls = true;   // left and bottom walls of the axes' box; the back wall is transparent
    bool frameVisible = true;  // the outline of the axes' box
    bool allowZoom = true;     // dragging a rectangle with the left button zooms, up and left undoes
    bool allowScroll = true;   // dragging with the right button scrolls

    Series* series() const { return series_; }
    // Loads the series from its cursor and redraws.
    void refreshData();
    // The plotting rectangle of the last drawing: the chart's area inside its margins, less the
    // title and the legend, before the 3-D zoom; empty until the first drawing.
    QRect chartRect() const { return chartRect_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class Series;

    void paintChart(QPainter& painter);
    QRect drawBevels(QPainter& painter, QRect panel) const;
    int drawTitle(QPainter& painter, const QRect& panel) const;

    Series* series_ = nullptr;
    QRect chartRect_;
    // A mouse gesture in progress.
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPoint dragStart_;
    QPoint dragLast_;
};

}  // namespace kit::chart
