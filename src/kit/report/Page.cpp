#include "kit/report/Page.h"

#include <QFont>
#include <QPainter>
#include <cmath>

namespace kit::report {

namespace {

constexpr Length kFrameLine = 20;  // one thin line: 0.2 mm

}  // namespace

QFont deviceFont(const Font& font) {
    QFont f(font.family);
    // Pixels here are hundredths of a millimetre: a point is 25.4/72 mm.
    f.setPixelSize(std::max(1, int(std::lround(font.points * 2540.0 / 72.0))));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    // Text measures the same on the screen, in a file and on paper.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

void paintPage(QPainter& painter, const Page& page, double pixelsPerMm, const QRectF& visible) {
    // Text is drawn at its size on the device rather than scaled from the page's units, so that
    // the screen draws it from its glyph cache; sizes still follow the page exactly.
    const double scale = pixelsPerMm / 100.0;
    const double dpi = painter.device()->logicalDpiY();
    const auto onDevice = [&](const QRect& r) {
        return QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
    };
    std::vector<std::pair<Font, QFont>> fonts;
    const auto fontFor = [&](const Font& font) -> const QFont& {
        for (const auto& [f, q] : fonts)
            if (f == font) return q;
        QFont q = deviceFont(font);
        q.setPointSizeF(font.points * 25.4 / 72.0 * pixelsPerMm * 72.0 / dpi);
        fonts.emplace_back(font, q);
        return fonts.back().second;
    };
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    for (const TextRun& run : page.runs) {
        const QRectF rect = onDevice(run.rect);
        if (!visible.isNull() && !visible.intersects(rect.adjusted(0, 0, rect.height(), rect.height()))) continue;
        painter.fillRect(rect, Qt::white);
        painter.setFont(fontFor(run.font));
        const int horizontal = run.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft;
        if (run.wrap) {
            painter.drawText(rect, horizontal | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip, run.text);
        } else if (run.cut) {
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
            painter.drawText(rect, horizontal | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, run.text);
            painter.restore();
        } else {
            painter.drawText(rect, horizontal | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, run.text);
        }
    }
    QPen line(Qt::black);
    line.setWidthF(std::max(1.0, kFrameLine * scale));
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    // Edges on whole device pixels, the same for two frames that share one, so that a ruled
    // table on the screen has even lines.
    const auto pixel = [&](int units) { return int(std::lround(units * scale)); };
    for (const QRect& f : page.frames) {
        const int left = pixel(f.x()), top = pixel(f.y());
        painter.drawRect(QRect(left, top, pixel(f.x() + f.width()) - left, pixel(f.y() + f.height()) - top));
    }
    painter.restore();
}

}  // namespace kit::report
