#pragma once

#include <QProxyStyle>

namespace kit::ui {

// The program's style: the platform's own, except that an edit's frame is drawn once for each look
// and size and copied after that. A record move repaints every edit bound to it, and an antialiased
// frame costs more to draw than the edit's text.
class FrameCache : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

}  // namespace kit::ui
