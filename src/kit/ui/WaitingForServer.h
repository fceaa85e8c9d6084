#pragma once

// While the program waits for the office server longer than a moment, a small window says so and
// lets the clerk give up waiting; the program's windows keep painting meanwhile, and nothing else
// takes the clerk's input until the wait is over.
namespace kit::ui {

// From now on every wait for a server is watched so; the program's windows need a QApplication.
void watchServerWaits();

}  // namespace kit::ui
