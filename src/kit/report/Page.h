#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

#include "kit/report/Layout.h"

class QFont;
class QPainter;

namespace kit::report {

// A piece of text placed on a page, in hundredths of a millimetre from the paper's corner.
// A wrapped run is a box whose text is aligned in it and breaks at word boundaries; any other
// run is one line, as wide as its text, or cut: its text cut to the whole characters that fit
// its space and painted no further than its right edge.
struct TextRun {
    QRect rect;
    QString text;
    Font font;
    Align align = Align::Left;
    bool wrap = false;
    bool cut = false;

    bool operator==(const TextRun&) const = default;
};

// A laid-out page: a small display list that the preview, the printer and the report file
// share. Items are opaque: each paints its white background, in order, before its text.
struct Page {
    Length width = mm(210);
    Length height = mm(297);
    QList<TextRun> runs;
    QList<QRect> frames;  // thin black rectangles, drawn over the text

    bool operator==(const Page&) const = default;
};

// The font of a run in the page's own units, the same on every device.
QFont deviceFont(const Font& font);

// Paints the page with its top-left corner at the painter's origin, at the given scale; only
// what meets the visible rectangle (in the painter's pixels) when one is given.
void paintPage(QPainter& painter, const Page& page, double pixelsPerMm, const QRectF& visible = {});

}  // namespace kit::report
