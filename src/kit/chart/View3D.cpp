#include "kit/chart/View3D.h"

#include <cmath>
#include <numbers>

namespace kit::chart {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

QPointF View3D::depthOffset(double depth) const {
    if (!enabled) return {};
    if (orthogonal) return {depth * std::cos(radians(45)), -depth * std::sin(radians(45))};
    // Rounded away from the noise of sin 360 and the like, so that a plain view stays plain.
    const auto clean = [](double v) { return std::fabs(v) < 1e-9 ? 0.0 : v; };
    return {depth * clean(std::sin(radians(rotation))), -depth * clean(std::sin(radians(elevation)))};
}

}  // namespace kit::chart
