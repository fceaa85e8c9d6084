#pragma once

namespace kit::ui {

// What a wheel turned, in whole steps: touchpads and fine wheels send parts of a notch, which add up.
class WheelSteps {
public:
    explicit WheelSteps(int deltaPerStep) : perStep_(deltaPerStep) {}

    // The whole steps this turn completes, positive away from the clerk.
    int take(int delta) {
        rest_ += delta;
        const int steps = rest_ / perStep_;
        rest_ -= steps * perStep_;
        return steps;
    }

private:
    int perStep_;
    int rest_ = 0;
};

}  // namespace kit::ui
