/*
 * Draws a glyph in one section of a vertical header whose sections all have the same fixed size.
 * mark() moves the glyph and asks for a repaint of the section it left and the one it entered;
 * paintSection() then draws it over the header's usual painting.
 */
#include "kit/dbcontrols/IndicatorHeader.h"

#include <QPainter>

namespace kit {

IndicatorHeader::IndicatorHeader(QWidget* parent, int width, int rowHeight)
    : QHeaderView(Qt::Vertical, parent), width_(width) {
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(rowHeight);
    setFixedWidth(width);
    setHighlightSections(false);
}

void IndicatorHeader::mark(int section, const QString& glyph) {
    if (section == marked_ && glyph == glyph_) return;
    const int old = marked_;
    marked_ = section;
    glyph_ = glyph;
    // A negative section means no mark and has nothing to repaint. When just the glyph changes,
    // old and section are the same.
    if (old >= 0) updateSection(old);
    if (section >= 0) updateSection(section);
}

QSize IndicatorHeader::sizeHint() const { return {width_, defaultSectionSize()}; }

QSize IndicatorHeader::sectionSizeFromContents(int) const { return {width_, defaultSectionSize()}; }

void IndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int section) const {
    // The section's own painting leaves the painter in a state that hides what is drawn after it.
    painter->save();
    QHeaderView::paintSection(painter, rect, section);
    painter->restore();
    if (section != marked_) return;
    painter->save();
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(rect, Qt::AlignCenter, glyph_);
    painter->restore();
}

}  // namespace kit
