#include "kit/dbcontrols/IndicatorHeader.h"

namespace kit {

IndicatorHeader::IndicatorHeader(QWidget* parent, int width, int rowHeight)
    : QHeaderView(Qt::Vertical, parent), width_(width) {
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(rowHeight);
    setFixedWidth(width);
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
}

QSize IndicatorHeader::sizeHint() const { return {width_, defaultSectionSize()}; }

QSize IndicatorHeader::sectionSizeFromContents(int) const { return {width_, defaultSectionSize()}; }

}  // namespace kit
