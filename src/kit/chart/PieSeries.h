#pragma once

#include "kit/chart/Series.h"

namespace kit::chart {

// A pie: an ellipse filling the plotting rectangle beside the legend (not forced to a circle),
// one slice per point by its share of the sum of absolute values, with a darker 3-D rim.
// Geometry (see View3D): the centre is that of the zoomed plotting rectangle. The automatic
// radii fill the plotting rectangle less room for the marks (the arrow and a box's height above
// and below, the arrow and the widest box, up to a quarter of the width, at the sides) and for
// the rim, and are then scaled by the zoom. The rim is an extrusion of 15 % of the drawn
// vertical radius, shown where the ellipse faces the depth. Slices narrower than a pixel at the
// rim are filled together, in the colour of the one in their middle. A sum of 0 draws no slice.
class PieSeries : public Series {
    Q_OBJECT
public:
    using Series::Series;

    // The start angle in degrees; a larger angle turns the slices counter-clockwise.
    int rotationAngle() const { return rotationAngle_; }
    void setRotationAngle(int degrees);
    // Fixed semi-axes in pixels; 0 means automatic. A radius below 1 draws no pie.
    int customXRadius() const { return customXRadius_; }
    int customYRadius() const { return customYRadius_; }
    void setCustomXRadius(int pixels);
    void setCustomYRadius(int pixels);
    // The semi-axes of the last drawing: the custom radius when it is not 0, otherwise the
    // automatic one after zoom; 0 until the first drawing.
    int xRadius() const { return xRadius_; }
    int yRadius() const { return yRadius_; }

    void draw(QPainter& painter, const Scene& scene, MarkPainter& callouts) override;

private:
    int rotationAngle_ = 0;
    int customXRadius_ = 0;
    int customYRadius_ = 0;
    int xRadius_ = 0;
    int yRadius_ = 0;
};

}  // namespace kit::chart
