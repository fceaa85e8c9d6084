#include "kit/ui/FrameCache.h"

#include <QPainter>
#include <QPixmapCache>
#include <QStyleOption>

#include "kit/ui/PictureKey.h"

namespace kit::ui {

namespace {

// Everything the frame's drawing reads from its option.
QString keyOf(const QStyleOptionFrame& frame, qreal ratio) {
    PictureKey key(u"kit-frame");
    key.add(frame.rect.size(), ratio);
    key.add(frame.state.toInt());
    key.add(frame.direction);
    key.add(frame.lineWidth);
    key.add(frame.midLineWidth);
    key.add(frame.features.toInt());
    key.add(frame.frameShape);
    key.add(frame.palette);
    return key.text();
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
        copy = blankPicture(frame->rect.size(), ratio);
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
