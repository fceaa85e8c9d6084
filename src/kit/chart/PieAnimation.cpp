/*
 * Each tick computes new custom radii from the drawn ones, so the swing advances only if the pie
 * is drawn between ticks. The caller keeps both steps, whose signs carry the direction onwards.
 */
#include "kit/chart/PieAnimation.h"

#include <QTimer>

#include "kit/chart/Chart.h"
#include "kit/chart/PieSeries.h"

namespace kit::chart {

namespace {

constexpr int kTurn = 5;
constexpr int kLowest = 30;

// The new custom radius; the step reverses first if it would cross a bound.
int swing(int drawn, int& step, int extent) {
    // Drawn 32 with step -5 would reach 27, so the step becomes 5 and the result is 37.
    const int s = step;
    if (s <= 0 && drawn + s < kLowest)
        step = -s;
    else if (s > 0 && drawn + s > extent / 3)
        step = -s;
    return drawn + step;
}

}  // namespace

PieFrame lastFrame(const PieSeries& pie) { return {pie.xRadius(), pie.yRadius(), pie.chart()->chartRect().size()}; }

void animatePie(PieSeries& pie, const PieFrame& drawn, int& stepX, int& stepY) {
    // 355 wraps to 0.
    pie.setRotationAngle((pie.rotationAngle() + kTurn) % 360);
    pie.setCustomXRadius(swing(drawn.xRadius, stepX, drawn.plotting.width()));
    pie.setCustomYRadius(swing(drawn.yRadius, stepY, drawn.plotting.height()));
}

void switchAnimation(QTimer& timer, PieSeries& pie, bool on) {
    if (on)
        timer.start();
    else
        timer.stop();
    if (!timer.isActive()) {
        pie.setCustomXRadius(0);
        pie.setCustomYRadius(0);
    }
}

}  // namespace kit::chart
