#pragma once

#include <QHeaderView>

namespace kit {

// A grid's column of indicators, which marks the current record's row with its state (the model's
// vertical header data). Its size is fixed, so that moving the mark measures no text: a step
// repaints two of its sections and nothing else.
class IndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    IndicatorHeader(QWidget* parent, int width, int rowHeight);

    QSize sizeHint() const override;

protected:
    QSize sectionSizeFromContents(int section) const override;

private:
    int width_;
};

}  // namespace kit
