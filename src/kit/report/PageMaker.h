#pragma once

#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "kit/report/Layout.h"
#include "kit/report/Page.h"
#include "kit/report/Pagination.h"

namespace kit::report {

// Lays out one page of a design from the rows that fall on it: the bands one below the other
// from the top margin, each item at its place in its band, frames where a band is framed.
class PageMaker {
public:
    // The display text of a detail item's field in a row; empty for labels.
    using FieldText = std::function<QString(const QVariantList& row)>;

    PageMaker(const Layout& layout, std::vector<FieldText> detailTexts);

    // Page (0-based) of the pagination, from the rows that fall on it (none for the empty
    // report's single empty row).
    Page make(const Pagination& pagination, int page, const QList<QVariantList>& rows) const;

private:
    Length placeBand(Page& page, const Band& band, Length top, const QVariantList* row) const;
    Font fontOf(const Band& band, const Item& item) const;
    // Where an auto-sized item's space ends on the page: at the left edge of the nearest item to
    // its right in the band, or at the band's right edge.
    Length spaceEnd(const Band& band, const Item& item) const;
    // The longest start of the text, in whole characters, no wider than the room.
    QString fitting(const Font& font, const QString& text, qreal room) const;
    // The width of a line of text, in the page's units.
    qreal widthOf(const Font& font, const QString& text) const;

    const Layout& layout_;
    std::vector<FieldText> detailTexts_;
    struct Measure {
        Font font;
        QFontMetricsF metrics;
        QHash<char16_t, qreal> advances;  // of single characters, kerning being off
    };
    Measure& measureOf(const Font& font) const;
    mutable std::vector<std::unique_ptr<Measure>> measures_;
};

}  // namespace kit::report
