#pragma once

#include <QColor>

namespace kit::chart {

// The colour of a point by its position in its series, from a sequence of sixteen that repeats.
QColor pointColor(int position);

}  // namespace kit::chart
