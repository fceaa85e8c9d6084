#pragma once

namespace kit::ui {

// When leaving a control failed (its value was refused and a message shown), the mouse press
// that moved the focus away must not go on to click what it was aimed at: the press that is
// being delivered now is swallowed.
void swallowPendingPress();

}  // namespace kit::ui
