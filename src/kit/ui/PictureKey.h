#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>

class QPainter;
class QPalette;
class QVariant;

namespace kit::ui {

// The key of a cached picture: the values its painting reads, added one by one. Two pictures with
// one key must be alike to the pixel, so a value that cannot be told apart by its contents is
// refused, and the caller paints without the cache.
class PictureKey {
public:
    explicit PictureKey(QStringView kind);

    void add(qint64 number);
    void add(QSize size, qreal ratio);
    void add(const QString& text);
    void add(const QPalette& palette);  // every colour of every group
    bool add(const QVariant& value);    // false for a picture, a pattern or an unknown type

    QString text() const;

private:
    QByteArray bytes_;
};

// A copy lands on the pixels the painting would have: the painter moves by whole pixels, and that
// is all it does.
bool copyable(const QPainter& painter);

// A transparent picture to paint a cached piece on.
QPixmap blankPicture(QSize size, qreal ratio);

}  // namespace kit::ui
