#pragma once

#include <QHeaderView>
#include <QString>

namespace kit {

// A grid's column of indicators: it marks the row of the current record with its state (▶ shown,
// I being edited, * being entered). It paints the mark itself and keeps a fixed size, so that a
// step repaints two of its sections and measures nothing.
class IndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    IndicatorHeader(QWidget* parent, int width, int rowHeight);

    // The section that carries the mark (-1: none) and the mark itself.
    void mark(int section, const QString& glyph);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override;
    QSize sectionSizeFromContents(int section) const override;

private:
    int width_;
    int marked_ = -1;
    QString glyph_;
};

}  // namespace kit
