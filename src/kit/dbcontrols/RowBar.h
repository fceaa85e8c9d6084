#pragma once

#include <QRect>
#include <QScrollBar>

namespace kit {

// A grid's bar, whose value is the cursor's position among all its rows. Over a large table a step
// moves the thumb by less than a pixel: then there is nothing to repaint.
class RowBar : public QScrollBar {
    Q_OBJECT
public:
    explicit RowBar(QWidget* parent);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect thumb() const;

    QRect paintedThumb_;
};

}  // namespace kit
