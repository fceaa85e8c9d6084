#pragma once

class QObject;

// The open windows follow the data as other programs commit it: when news of a commit comes (or
// this program wrote), the cursors of every window shown are brought up to date by themselves.
// An update runs from the event loop where a window waits for the clerk, never inside the work of
// a handler (a post, a move, a message box it shows) nor inside a wait for the server: it waits
// for that work to end.
namespace kit::ui {

// From now on; needs the event loop.
void followOthersCommits();

// Brings the cursors among an object's children up to date, all as the data stood at one look.
void bringUpToDate(QObject* owner);
// Whether the program waits for the clerk now: no handler at work, no wait for the server.
bool betweenActions();

// Held while a handler does its work (guarded holds it): an update waits for the work to end.
class AtWork {
public:
    AtWork();
    ~AtWork();
    AtWork(const AtWork&) = delete;
    AtWork& operator=(const AtWork&) = delete;
};

// Held while a window's own event loop runs, in which the clerk acts: the work of the handler that
// opened the window waits meanwhile, and updates run.
class WindowLoop {
public:
    WindowLoop();
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;
};

}  // namespace kit::ui
