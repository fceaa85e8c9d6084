// Edit frames copied from the cache look as the style draws them, whatever the state, colours,
// size, place and scale of the frame, in whatever order they are asked for.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <memory>

#include "kit/ui/FrameCache.h"

namespace {

struct Frame {
    const char* name;
    QSize size;
    QStyle::State state;
    QColor window;  // the palette's window colour, from which the outline is made
    qreal ratio = 1;
    qreal scale = 1;  // a painter that scales is drawn on directly
};

// An edit's panel, drawn as a line edit asks for it, on a grey ground at an odd place.
QImage panel(const QStyle& style, const Frame& f) {
    QImage image((f.size + QSize(7, 9)) * f.ratio * f.scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(f.ratio);
    image.fill(QColor(128, 128, 128));
    QStyleOptionFrame option;
    option.rect = QRect(QPoint(3, 5), f.size);
    option.state = f.state;
    option.palette.setColor(QPalette::Window, f.window);
    option.lineWidth = style.pixelMetric(QStyle::PM_DefaultFrameWidth, &option);
    QPainter p(&image);
    p.scale(f.scale, f.scale);
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p);
    return image;
}

// Compositing a copy, whose antialiased pixels were already blended once, may round a channel
// differently by up to two.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = a.size() == b.size() ? 0 : 255;
    for (int y = 0; largest < 255 && y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

TEST(FrameCache, CopiesLookAsTheStyleDrawsThem) {
    const std::unique_ptr<QStyle> drawn(QStyleFactory::create(QStringLiteral("Fusion")));
    const kit::ui::FrameCache cached(QStyleFactory::create(QStringLiteral("Fusion")));
    const QStyle::State plain = QStyle::State_Enabled | QStyle::State_Active;
    // Each case shares its size with the one before, so a key that left something out would hand
    // the earlier picture over.
    const Frame cases[] = {
        {"plain", {110, 21}, plain, QColor(239, 239, 239)},
        {"plain again, from the cache", {110, 21}, plain, QColor(239, 239, 239)},
        {"focused", {110, 21}, plain | QStyle::State_HasFocus, QColor(239, 239, 239)},
        {"disabled", {110, 21}, QStyle::State_Active, QColor(239, 239, 239)},
        {"another window colour", {110, 21}, plain, QColor(200, 40, 40)},
        {"wider", {260, 21}, plain, QColor(200, 40, 40)},
        {"at twice the pixels", {260, 21}, plain, QColor(200, 40, 40), 2},
        {"on a scaling painter", {260, 21}, plain, QColor(200, 40, 40), 1, 1.5},
    };
    for (const Frame& f : cases) EXPECT_LE(largestDifference(panel(cached, f), panel(*drawn, f)), 2) << f.name;
}

}  // namespace
