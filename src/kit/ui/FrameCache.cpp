#include "kit/ui/FrameCache.h"

#include <QPainter>
#include <QPixmapCache>
#include <QStyleOption>

namespace kit::ui {

namespace {

// Everything the frame's drawing reads from its option, every colour of the palette included, so
// that two frames with one key look alike to the pixel.
QString keyOf(const QStyleOptionFrame& frame, qreal ratio) {
    QByteArray key;
    key.reserve(600);
    const auto add = [&key](qint64 v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    add(frame.rect.width());
    add(frame.rect.height());
    add(qRound64(ratio * 1000));
    add(frame.state.toInt());
    add(frame.direction);
    add(frame.lineWidth);
    add(frame.midLineWidth);
    add(frame.features.toInt());
    add(frame.frameShape);
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            add(qint64(frame.palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)).rgba64()));
    return QStringLiteral("kit-frame-") + QString::fromLatin1(key.toBase64());
}

// A copy lands on the pixels the drawing would have only when the painter moves by whole pixels and
// does nothing else.
bool copyable(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == qRound(t.dx()) && t.dy() == qRound(t.dy());
}

}  // namespace

void FrameCache::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_FrameLineEdit || !frame || frame->rect.isEmpty() || !copyable(*painter))
        return QProxyStyle::drawPrimitive(element, option, painter, widget);

    const qreal ratio = painter->device()->devicePixelRatio();
    const QString key = keyOf(*frame, ratio);
    QPixmap copy;
    if (!QPixmapCache::find(key, &copy)) {
        copy = QPixmap(frame->rect.size() * ratio);
        copy.setDevicePixelRatio(ratio);
        copy.fill(Qt::transparent);
        QStyleOptionFrame atOrigin = *frame;
        atOrigin.rect.moveTo(0, 0);
        QPainter p(&copy);
        QProxyStyle::drawPrimitive(element, &atOrigin, &p, widget);
        p.end();
        QPixmapCache::insert(key, copy);
    }
    painter->drawPixmap(frame->rect.topLeft(), copy);
}

}  // namespace kit::ui
