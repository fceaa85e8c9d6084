/*
 * Leaves out the scroll bar's repaint when a new value keeps the thumb on the rectangle recorded
 * by the last paintEvent(). Other kinds of change, and those made while the slider is held down,
 * pass through.
 */
#include "kit/dbcontrols/RowBar.h"

#include <QStyleOptionSlider>

namespace kit {

RowBar::RowBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

QRect RowBar::thumb() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void RowBar::sliderChange(SliderChange change) {
    if (change == SliderValueChange && !isSliderDown() && thumb() == paintedThumb_) return;
    QScrollBar::sliderChange(change);
}

void RowBar::paintEvent(QPaintEvent* event) {
    paintedThumb_ = thumb();
    QScrollBar::paintEvent(event);
}

}  // namespace kit
