/*
 * Keeps a chart's points with a running sum of their absolute values, and builds their value,
 * percent, mark and legend texts. Points come through add, singly or from the cursor that
 * setDataSource must name before loadFromSource. Every change of them drops the measured mark
 * widths and asks the chart to repaint.
 */
#include "kit/chart/Series.h"

#include <cmath>

#include "kit/chart/Chart.h"
#include "kit/chart/Palette.h"
#include "kit/chart/ValueText.h"
#include "kit/store/DataSet.h"
#include "kit/store/PlanColumns.h"

namespace kit::chart {

// The chart must not be null; as QObject parent it also deletes the series.
Series::Series(Chart* chart) : QObject(chart), chart_(chart) { chart->series_ = this; }

void Series::changed() { chart_->update(); }

void Series::pointsChanged() {
    markWidths_.bounds.clear();
    changed();
}

void Series::clear() {
    points_.clear();
    absoluteSum_ = 0;
    pointsChanged();
}

void Series::add(std::optional<double> value, const QString& label) {
    Point p{label, value.value_or(0), std::nullopt};
    // Read before the push, count() is the new point's own index.
    if (value) p.color = pointColor(count());
    absoluteSum_ += std::fabs(p.value);
    points_.push_back(std::move(p));
    pointsChanged();
}

void Series::setDataSource(DataSet* source, const QString& labelField, const QString& valueField) {
    source_ = source;
    labelField_ = labelField;
    valueField_ = valueField;
}

// The labels are the label field's display texts; the values its value field's numbers.
void Series::loadFromSource() {
    // Emptied first, so a series without a source ends with no points.
    clear();
    if (!source_) return;
    // A field the cursor lacks is refused as the cursor refuses it.
    const Field& label = source_->fieldByName(labelField_);
    source_->fieldByName(valueField_);
    const QList<QVariantList> rows = readColumns(source_->readPlan(), {labelField_, valueField_});
    for (const QVariantList& row : rows)
        add(row[1].isNull() ? std::nullopt : std::optional<double>(row[1].toDouble()), label.displayTextOf(row[0]));
}

QString Series::valueText(int i) const { return chart::valueText(point(i).value); }

// Shares ignore sign: of 3 and -1 the sum is 4, so -1 shows 25%.
QString Series::percentText(int i) const { return chart::percentText(percentOf(point(i).value, absoluteSum_)); }

QString Series::markText(int i) const {
    const QString& label = point(i).label;
    // A point without a label is marked by its value.
    const QString shown = label.isEmpty() ? valueText(i) : label;
    return marks.style == Marks::Style::LabelPercent ? shown + u' ' + percentText(i) : shown;
}

QString Series::legendText(int i) const { return valueText(i) + u' ' + point(i).label; }

}  // namespace kit::chart
