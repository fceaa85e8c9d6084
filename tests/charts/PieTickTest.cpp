// The pie animation's tick, driven tick by tick from given drawn radii and plotting rectangle:
// either a shown window, whose drawing makes each custom radius the drawn one (0 drawing at the
// automatic size), or a hidden one, whose drawn radii and rectangle stay as they were.

#include <gtest/gtest.h>

#include <QSize>
#include <vector>

#include "kit/chart/Chart.h"
#include "kit/chart/PieAnimation.h"
#include "kit/chart/PieSeries.h"

namespace {

struct Expected {
    int tick;  // 1-based
    int customX, customY;
    int stepX, stepY;
};

struct TickCase {
    const char* name;
    QSize plotting;
    int drawnX, drawnY;  // at the start
    int stepX, stepY;
    bool shown;
    int autoX, autoY;  // what a shown window draws for a custom radius of 0
    int ticks;
    std::vector<Expected> expected;
    int lowestX = 0, highestX = 0;  // over all ticks, when not 0
};

const TickCase kCases[] = {
    {"WorkedExampleSwingsBetween30And198",
     {600, 300},
     190,
     60,
     4,
     3,
     true,
     0,
     0,
     100,
     {{1, 194, 63, 4, 3},
      {2, 198, 66, 4, 3},
      {3, 194, 69, -4, 3},
      {4, 190, 72, -4, 3},
      // 198 down to 30 in 42 steps of 4 (ticks 3..44), then back up
      // and the vertical one from 60 up to 99, down to 30 (tick 36) and up again
      {43, 34, 51, -4, 3},
      {44, 30, 54, -4, 3},
      {45, 34, 57, 4, 3}},
     30,
     198},
    {"NeverShownWindowAlternatesBothRadii",
     {0, 0},
     0,
     0,
     -4,
     -3,
     false,
     0,
     0,
     4,
     {{1, 4, 3, 4, 3}, {2, -4, -3, -4, -3}, {3, 4, 3, 4, 3}, {4, -4, -3, -4, -3}}},
    {"StepReachesExactly30OnTheWayDown",
     {600, 300},
     34,
     33,
     -4,
     -3,
     true,
     0,
     0,
     2,
     {{1, 30, 30, -4, -3}, {2, 34, 33, 4, 3}}},
    {"StepReachesExactlyAThirdOnTheWayUp",
     {601, 302},
     196,
     97,
     4,
     3,
     true,
     0,
     0,
     2,
     {{1, 200, 100, 4, 3}, {2, 196, 97, -4, -3}}},
    {"AThirdTruncatesTowardZero",  // 599 div 3 = 199: 196 + 4 = 200 > 199
     {599, 299},
     196,
     97,
     4,
     3,
     true,
     0,
     0,
     1,
     {{1, 192, 94, -4, -3}}},
    {"CustomRadiusOfExactly0MeansAutomatic",  // after a drawing with a radius below 1
     {600, 300},
     -4,
     -3,
     -4,
     -3,
     true,
     180,
     90,
     2,
     {{1, 0, 0, 4, 3}, {2, 184, 93, 4, 3}}},
    {"ResumesFromTheAutomaticSizeWithTheStepsAsLeft",  // unticked: both custom radii back to 0
     {600, 300},
     180,
     90,
     4,
     -3,
     true,
     180,
     90,
     2,
     {{1, 184, 87, 4, -3}, {2, 188, 84, 4, -3}}},
    {"HiddenWindowStaysOneStepFromItsLastDrawing",
     {600, 300},
     100,
     50,
     4,
     3,
     false,
     0,
     0,
     3,
     {{1, 104, 53, 4, 3}, {3, 104, 53, 4, 3}}},
};

class PieTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(PieTick, Follows) {
    const TickCase& c = GetParam();
    kit::chart::Chart chart(nullptr);
    auto* pie = new kit::chart::PieSeries(&chart);
    kit::chart::PieFrame drawn{c.drawnX, c.drawnY, c.plotting};
    int stepX = c.stepX, stepY = c.stepY;
    int lowest = drawn.xRadius, highest = drawn.xRadius;
    auto next = c.expected.begin();
    for (int tick = 1; tick <= c.ticks; ++tick) {
        kit::chart::animatePie(*pie, drawn, stepX, stepY);
        EXPECT_EQ(pie->rotationAngle(), tick * 5 % 360);
        if (next != c.expected.end() && next->tick == tick) {
            EXPECT_EQ(pie->customXRadius(), next->customX) << "tick " << tick;
            EXPECT_EQ(pie->customYRadius(), next->customY) << "tick " << tick;
            EXPECT_EQ(stepX, next->stepX) << "tick " << tick;
            EXPECT_EQ(stepY, next->stepY) << "tick " << tick;
            ++next;
        }
        if (c.shown) {
            drawn.xRadius = pie->customXRadius() != 0 ? pie->customXRadius() : c.autoX;
            drawn.yRadius = pie->customYRadius() != 0 ? pie->customYRadius() : c.autoY;
        }
        lowest = std::min(lowest, pie->customXRadius());
        highest = std::max(highest, pie->customXRadius());
    }
    EXPECT_EQ(next, c.expected.end()) << "expectations past the last tick";
    if (c.lowestX) {
        EXPECT_EQ(lowest, c.lowestX);
    }
    if (c.highestX) {
        EXPECT_EQ(highest, c.highestX);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PieTick, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PieTick, TurnsPast359BackTo0) {
    kit::chart::Chart chart(nullptr);
    auto* pie = new kit::chart::PieSeries(&chart);
    pie->setRotationAngle(355);
    int stepX = -4, stepY = -3;
    kit::chart::animatePie(*pie, {100, 100, {600, 300}}, stepX, stepY);
    EXPECT_EQ(pie->rotationAngle(), 0);
}

}  // namespace
