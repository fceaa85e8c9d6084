#pragma once

#include <QPointF>

namespace kit::chart {

// The 3-D view of a chart, with the geometry this painter gives its parameters (screen pixels,
// y growing downwards):
// - The depth of the scene is an extrusion of `depthPercent` of its size: of the smaller side of
//   the plotting rectangle for bars, of the drawn vertical radius for a pie.
// - `orthogonal`: the depth shows at 45 degrees up and to the right, at its full length.
// - Otherwise `rotation` turns the view about the vertical axis and `elevation` tilts it: the depth
//   shows as depth * (sin rotation, -sin elevation). Rotation 360 and elevation 315 show it
//   straight down at sin 45 of its length, a plain oblique view from above and in front.
//   `perspective` makes the far face of a pie smaller by that many per cent; 0 is a parallel view.
// - `zoom` (per cent) scales the scene about the centre of the plotting rectangle and `vertOffset`
//   moves that centre down (pixels). The radii read after a drawing are those after both; the
//   plotting rectangle read is the one before them, which never exceeds the chart. A pie's custom
//   radii are pixels of the drawing and are not zoomed.
// - `zoomText`: mark text is scaled with the zoom too.
struct View3D {
    bool enabled = true;
    bool orthogonal = true;
    int elevation = 315;
    int rotation = 360;
    int perspective = 0;
    int zoom = 100;
    int vertOffset = 0;
    int depthPercent = 15;
    bool zoomText = true;

    double zoomFactor() const { return enabled ? zoom / 100.0 : 1.0; }
    // Where the far face lies from the near one, for a scene of the given depth.
    QPointF depthOffset(double depth) const;
    // Scale of a pie's far face against its near one.
    double farScale() const { return enabled && !orthogonal ? 1.0 - perspective / 100.0 : 1.0; }
};

}  // namespace kit::chart
