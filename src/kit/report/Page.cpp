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

void paintPage(QPainter& painter, const Page& page, double pixelsPerMm) {
    painter.save();
    painter.scale(pixelsPerMm / 100.0, pixelsPerMm / 100.0);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    for (const TextRun& run : page.runs) {
        painter.fillRect(run.rect, Qt::white);
        painter.setFont(deviceFont(run.font));
        const int horizontal = run.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft;
        if (run.wrap) {
            painter.drawText(run.rect, horizontal | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip, run.text);
        } else {
            painter.save();
            painter.setClipRect(run.rect, Qt::IntersectClip);
            painter.drawText(run.rect, horizontal | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, run.text);
            painter.restore();
        }
    }
    QPen line(Qt::black);
    line.setWidth(kFrameLine);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    for (const QRect& frame : page.frames) painter.drawRect(frame);
    painter.restore();
}

}  // namespace kit::report
