/*
 * Builds the SQL that holds a report's rows in a cursor, and paints fetched rows through the
 * layout's bands. beginPage() puts top_ at the margin, then each band draws at top_ and moves it
 * down by its height, so rows must come in printing order. Nothing here checks for the page's end;
 * that is left to the caller.
 */
#include "support/PlainPgReport.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "support/BenchSupport.h"
#include "support/PlainPg.h"

namespace bench {

// The select is embedded twice, once in parentheses, so it must carry no closing semicolon.
// Repeatable read gives the count and the cursor one snapshot.
QList<QByteArray> takeMoment(const QByteArray& select, int firstRows) {
    return {"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", "DECLARE moment SCROLL CURSOR WITH HOLD FOR " + select,
            "SELECT count(*) FROM (" + select + ") AS counted", nextRows(firstRows), "COMMIT"};
}

QByteArray nextRows(int rows) { return "FETCH FORWARD " + QByteArray::number(rows) + " FROM moment"; }

PlainPrinter::PlainPrinter(const kit::report::Layout& layout, QPainter& painter, double pixelsPerMm)
    : layout_(layout), painter_(painter), pixelsPerMm_(pixelsPerMm) {}

void PlainPrinter::beginPage(int n) {
    top_ = layout_.page.margin;
    if (n == 0) band(layout_.title, nullptr, 0);
    band(layout_.columnHeader, nullptr, 0);
}

void PlainPrinter::row(const PgResult& rows, int r) { band(layout_.detail, &rows, r); }

void PlainPrinter::band(const kit::report::Band& band, const PgResult* rows, int r) {
    // Layout lengths are hundredths of a millimetre: at 4 pixels per mm, 1500 becomes 60 pixels.
    const double scale = pixelsPerMm_ / 100.0;
    for (const kit::report::Item& item : band.items) {
        const Font& font = fontOf(item.font ? *item.font : band.font ? *band.font : layout_.font);
        painter_.setFont(font.font);
        // The title and header are drawn with null rows, so they must hold no field items.
        const QString text =
            item.isField() ? QString::fromUtf8(rows->text(r, column(*rows, item.fieldName))) : item.text;
        painter_.drawText(QPointF((layout_.page.margin + item.left) * scale, (top_ + item.top) * scale + font.ascent),
                          text);
    }
    if (band.framed)
        painter_.drawRect(QRectF(layout_.page.margin * scale, top_ * scale, layout_.page.printableWidth() * scale,
                                 band.height * scale));
    top_ += band.height;
}

const PlainPrinter::Font& PlainPrinter::fontOf(const kit::report::Font& f) {
    for (const Font& made : fonts_)
        if (made.design == f) return made;
    QFont font(f.family);
    // At 4 pixels per mm, 10 points come to 14.1 and are cut to 14.
    font.setPixelSize(std::max(1, int(f.points * 25.4 / 72.0 * pixelsPerMm_)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    fonts_.push_back({f, font, QFontMetricsF(font).ascent()});
    return fonts_.back();
}

// Positions are kept by field name alone, so one printer needs results with the same column order.
int PlainPrinter::column(const PgResult& rows, const QString& field) {
    auto it = columns_.constFind(field);
    if (it == columns_.constEnd()) {
        int at = -1;
        for (int c = 0; c < rows.columns() && at < 0; ++c)
            if (field.compare(QString::fromUtf8(rows.name(c)), Qt::CaseInsensitive) == 0) at = c;
        expect(at >= 0, "the reference reads every field of the report");
        it = columns_.insert(field, at);
    }
    return *it;
}

}  // namespace bench
