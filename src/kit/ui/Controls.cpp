/*
 * Sets the application's fonts and style, and builds fonts, labels and buttons at fixed pixel
 * places. Colour helpers edit a copy of the widget's own palette and set it back, so roles they
 * don't touch stay as they were.
 */
#include "kit/ui/Controls.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "kit/ui/FrameCache.h"
#include "kit/ui/Guard.h"

using namespace Qt::StringLiterals;

namespace kit::ui {

void useProgramLook() {
    QFont::insertSubstitution(u"Arial"_s, u"Liberation Sans"_s);
    QFont::insertSubstitutions(u"MS Sans Serif"_s, {u"Liberation Sans"_s, u"DejaVu Sans"_s});
    QApplication::setFont(pointFont(8));
    // A second call finds the style in place and keeps it, and with it the application's ownership
    // of the one object.
    if (!qobject_cast<FrameCache*>(QApplication::style())) QApplication::setStyle(new FrameCache);
}

namespace {

QFont styled(const QString& family, int style) {
    QFont f(family);
    // The style is a set of bits: BoldItalic is 3, so both tests hold.
    f.setBold(style & Bold);
    f.setItalic(style & Italic);
    return f;
}

}  // namespace

QFont pointFont(double points, int style, const QString& family) {
    QFont f = styled(family, style);
    f.setPointSizeF(points);
    return f;
}

// A size in pixels stays the same whatever the screen's dots per inch, unlike one in points.
QFont pixelFont(int pixels, int style, const QString& family) {
    QFont f = styled(family, style);
    f.setPixelSize(pixels);
    return f;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    // The disabled group keeps its grey, so that a disabled control looks disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, color);
    widget->setPalette(p);
}

void setBackground(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    // A check box fills its background from the button colour.
    p.setColor(widget->backgroundRole(), color);
    widget->setPalette(p);
    // A child widget lets its parent show through unless told to fill itself, so the palette alone
    // would not be enough.
    widget->setAutoFillBackground(true);
}

QLabel* label(QWidget* parent, const QString& text, QRect geometry) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

QPushButton* button(QWidget* parent, const QString& caption, QRect geometry, std::function<void()> handler) {
    auto* b = new QPushButton(caption, parent);
    b->setGeometry(geometry);
    // In a dialog a push button is otherwise auto-default, and Enter could click it.
    b->setAutoDefault(false);
    onClick(b, std::move(handler));
    return b;
}

void onClick(QAbstractButton* b, std::function<void()> handler) {
    onSignal(b, &QAbstractButton::clicked, std::move(handler));
}

}  // namespace kit::ui
