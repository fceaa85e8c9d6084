#pragma once

class QApplication;

namespace app {

// Creates the twenty windows and the data module once each, in their fixed order; each opens its
// cursors as it is created. Throws the store's error when a cursor cannot open.
void createWindowSet();
// Destroys them in reverse order: every cursor closes, a record still being edited is discarded.
void destroyWindowSet();

// Start-up: the window set, then the event loop with the main window shown. A cursor that cannot
// open ends start-up with one message and status 1, before any window is shown; where the alias
// leads to no office, the message says how to choose one. Asked to choose the office first, the
// program shows "Выбрать офис" before the window set, and ends with status 0 when it is cancelled.
enum class StartUp { OnTheAlias, ChoosingTheOffice };
int run(QApplication& app, StartUp startUp = StartUp::OnTheAlias);

}  // namespace app
