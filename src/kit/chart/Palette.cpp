/*
 * Looks colours up in one constant table, built on the first call and shared by all later ones.
 */
#include "kit/chart/Palette.h"

#include <array>

namespace kit::chart {

QColor pointColor(int position) {
    static const std::array<QColor, 16> sequence{
        QColor(255, 0, 0),     QColor(0, 128, 0),     QColor(255, 255, 0), QColor(0, 0, 255),
        QColor(255, 255, 255), QColor(128, 128, 128), QColor(255, 0, 255), QColor(0, 128, 128),
        QColor(0, 0, 128),     QColor(128, 0, 0),     QColor(0, 255, 0),   QColor(128, 128, 0),
        QColor(128, 0, 128),   QColor(192, 192, 192), QColor(0, 255, 255), QColor(0, 0, 0),
    };
    // The remainder keeps the index inside the table: position 17 gives 1, the dark green.
    return sequence[std::size_t(position) % sequence.size()];
}

}  // namespace kit::chart
