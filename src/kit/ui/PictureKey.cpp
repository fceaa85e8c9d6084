/*
 * Builds a cache key by appending raw bytes to one array, starting with the kind, and turns it
 * into text at the end. Values carry no names, so pictures of one kind must add theirs in the same
 * order. The free functions serve the painting: one tells whether a stored picture can be copied,
 * the other makes one to paint on.
 */
#include "kit/ui/PictureKey.h"

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QVariant>

namespace kit::ui {

PictureKey::PictureKey(QStringView kind) {
    bytes_.reserve(640);
    bytes_.append(kind.toLatin1());
}

void PictureKey::add(qint64 number) { bytes_.append(reinterpret_cast<const char*>(&number), sizeof number); }

void PictureKey::add(QSize size, qreal ratio) {
    add(size.width());
    add(size.height());
    add(qRound64(ratio * 1000));
}

void PictureKey::add(const QString& text) {
    // The length goes first so that neighbouring texts cannot run together: "ab", "c" and "a",
    // "bc" give different bytes.
    add(text.size());
    bytes_.append(reinterpret_cast<const char*>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
}

void PictureKey::add(const QPalette& palette) {
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            add(qint64(palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)).rgba64()));
}

bool PictureKey::add(const QVariant& value) {
    const int type = value.typeId();
    // The type keeps an int 1 apart from a bool true. It is already in the key when false is
    // returned, so a refused key is incomplete.
    add(type);
    switch (type) {
        case QMetaType::UnknownType:
            return true;
        case QMetaType::QString:
            add(value.toString());
            return true;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            add(value.toLongLong());
            return true;
        case QMetaType::QColor:
            add(qint64(value.value<QColor>().rgba64()));
            return true;
        case QMetaType::QFont:
            add(value.value<QFont>().key());
            return true;
        case QMetaType::QBrush: {
            const QBrush brush = value.value<QBrush>();
            // A gradient or texture holds more than the style and colour added below.
            if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush) return false;
            add(brush.style());
            add(qint64(brush.color().rgba64()));
            return true;
        }
        default:
            return false;
    }
}

QString PictureKey::text() const { return QString::fromLatin1(bytes_.toBase64()); }

bool copyable(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == qRound(t.dx()) && t.dy() == qRound(t.dy());
}

QPixmap blankPicture(QSize size, qreal ratio) {
    // Sized in device pixels: 100 by 20 at ratio 1.5 makes 150 by 30.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

}  // namespace kit::ui
