/*
 * Turns a design and the rows of one page into a display list of text runs and frames. make()
 * stacks the bands from the top margin; placeBand() places the items of one band and returns the
 * top of the next, using spaceEnd(), widthOf() and fitting() to see how much of an auto-sized text
 * has room. Font metrics and character widths collect in a mutable cache that const methods fill,
 * so even make() changes shared state.
 */
#include "kit/report/PageMaker.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace kit::report {

// The layout is kept by reference and must outlive the maker. detailTexts is matched to the detail
// band's items by index, so labels need an entry too.
PageMaker::PageMaker(const Layout& layout, std::vector<FieldText> detailTexts)
    : layout_(layout), detailTexts_(std::move(detailTexts)) {}

Font PageMaker::fontOf(const Band& band, const Item& item) const {
    if (item.font) return *item.font;
    if (band.font) return *band.font;
    return layout_.font;
}

PageMaker::Measure& PageMaker::measureOf(const Font& font) const {
    for (const auto& m : measures_)
        if (m->font == font) return *m;
    // Each measure is allocated separately, so references returned earlier stay valid when the
    // vector grows.
    measures_.push_back(std::make_unique<Measure>(Measure{font, QFontMetricsF(deviceFont(font)), {}}));
    return *measures_.back();
}

qreal PageMaker::widthOf(const Font& font, const QString& text) const {
    Measure& m = measureOf(font);
    // Plain left-to-right text is as wide as its characters, kerning being off; anything that
    // shaping could join or reorder is measured whole.
    qreal width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 0x20 && u < 0x0590) || (u >= 0x2000 && u < 0x2200);  // to Hebrew; signs
        // One such character drops the sum so far, and the whole text is measured in one go.
        if (!plain || c.isSurrogate() || c.isMark()) return m.metrics.horizontalAdvance(text);
        auto it = m.advances.constFind(c.unicode());
        if (it == m.advances.constEnd()) it = m.advances.insert(c.unicode(), m.metrics.horizontalAdvance(c));
        width += *it;
    }
    return width;
}

Length PageMaker::spaceEnd(const Band& band, const Item& item) const {
    Length end = layout_.page.printableWidth();
    // Only left edges are compared: an item on a lower line of the band also ends the space, while
    // items with the same left edge do not limit each other.
    for (const Item& other : band.items)
        if (other.left > item.left) end = std::min(end, other.left);
    return layout_.page.margin + end;
}

QString PageMaker::fitting(const Font& font, const QString& text, qreal room) const {
    // Whole characters only: a letter and its marks, or a surrogate pair, are never split.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    std::vector<qsizetype> ends;
    for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) ends.push_back(at);
    // The binary search relies on a longer start never being narrower. With ends 1, 2, 3 and room
    // for two characters, past points at 3 and the cut falls at 2; if even the first does not fit,
    // the result is empty.
    const auto past = std::partition_point(ends.begin(), ends.end(),
                                           [&](qsizetype end) { return widthOf(font, text.left(end)) <= room; });
    QString fit = past == ends.begin() ? QString() : text.left(*(past - 1));
    while (!fit.isEmpty() && fit.back().isSpace()) fit.chop(1);
    return fit;
}

Page PageMaker::make(const Pagination& pagination, int page, const QList<QVariantList>& rows) const {
    Page out;
    out.width = layout_.page.width;
    out.height = layout_.page.height;
    Length y = layout_.page.margin;
    if (page == 0) y = placeBand(out, layout_.title, y, nullptr);
    if (pagination.rows() == 0) {
        // An empty cursor: one detail band with every field empty, and no column header.
        const QVariantList none;
        placeBand(out, layout_.detail, y, &none);
        return out;
    }
    y = placeBand(out, layout_.columnHeader, y, nullptr);
    for (const QVariantList& row : rows) y = placeBand(out, layout_.detail, y, &row);
    return out;
}

Length PageMaker::placeBand(Page& page, const Band& band, Length top, const QVariantList* row) const {
    const Length left = layout_.page.margin;
    // The band is recognised by its address, so a field item in the title or the column header
    // stays empty.
    const bool isDetail = &band == &layout_.detail;
    for (int i = 0; i < band.items.size(); ++i) {
        const Item& item = band.items[i];
        QString text = item.text;
        if (item.isField()) {
            text.clear();
            if (isDetail && row && !row->isEmpty() && i < int(detailTexts_.size()) && detailTexts_[i])
                text = detailTexts_[i](*row);
        }
        const Font font = fontOf(band, item);
        const QFontMetricsF& metrics = measureOf(font).metrics;
        const Length x = left + item.left;
        const Length y = top + item.top;
        const Length lineHeight = Length(std::ceil(metrics.height()));
        TextRun run{QRect(), text, font, item.align, item.width.has_value()};
        if (item.width) {
            // The box reaches down to the band's bottom but is at least one line high. It is added
            // even when its text is empty, so its white background is still painted.
            run.rect = QRect(x, y, *item.width, std::max(lineHeight, band.height - item.top));
        } else {
            if (text.isEmpty()) continue;
            // A space's width before the next item keeps the two from reading as one.
            const Length end = spaceEnd(band, item);
            const bool neighbour = end < left + layout_.page.printableWidth();
            // With a margin of 1000, an item at 0, the next at 3000 and a space 100 wide, x is
            // 1000, end is 4000 and room is 2900. Room can be negative when the items are closer
            // than a space; fitting() then returns nothing and the item is left out.
            const Length room = end - x - (neighbour ? Length(std::ceil(widthOf(font, QStringLiteral(" ")))) : 0);
            const Length width = Length(std::ceil(widthOf(font, text)));
            if (width > room) {
                // Cut in the text itself, so that a PDF's text holds no hidden tail.
                run.text = fitting(font, text, room);
                run.cut = true;
                if (run.text.isEmpty()) continue;
            }
            run.rect = QRect(x, y, std::min(width, room), lineHeight);
        }
        page.runs.append(run);
    }
    if (band.framed) page.frames.append(QRect(left, top, layout_.page.printableWidth(), band.height));
    return top + band.height;
}

}  // namespace kit::report
