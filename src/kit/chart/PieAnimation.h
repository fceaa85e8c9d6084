#pragma once

#include <QSize>

class QTimer;

namespace kit::chart {

class PieSeries;

// What the last drawing of a pie left for the next tick: its drawn radii and the size of the
// plotting rectangle.
struct PieFrame {
    int xRadius = 0;
    int yRadius = 0;
    QSize plotting;
};
PieFrame lastFrame(const PieSeries& pie);

// One tick of a pie that turns and swells: it turns by 5 degrees, and each radius moves one step
// from the radius it was last drawn with. A step reverses, on the same tick, where it would take
// the radius below 30 pixels or above a third of the plotting rectangle (signed division
// truncating toward zero); both tests are strict.
void animatePie(PieSeries& pie, const PieFrame& drawn, int& stepX, int& stepY);
inline void animatePie(PieSeries& pie, int& stepX, int& stepY) { animatePie(pie, lastFrame(pie), stepX, stepY); }

// Runs the animation's timer exactly while it is switched on; switched off, the pie goes back to
// its automatic size at its next drawing and stays turned where it stopped.
void switchAnimation(QTimer& timer, PieSeries& pie, bool on);

}  // namespace kit::chart
