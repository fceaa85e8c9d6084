#pragma once

#include <chrono>

namespace kit {

// The program's part in a wait for a server's answer: showing that it waits, and the clerk giving
// up. An engine that waits tells the watcher now and then how long it has waited, and that the
// wait is over; without a watcher a wait ends only by the engine's own bounds.
class WaitWatcher {
public:
    virtual ~WaitWatcher() = default;
    // False when the wait is to end now: the clerk cancelled it.
    virtual bool stillWaiting(std::chrono::milliseconds waited) = 0;
    virtual void waitOver() = 0;
};

// The program's one watcher, or none.
void setWaitWatcher(WaitWatcher* watcher);

// One wait, from its making to its end. A wait inside another (a new session made while a commit is
// settled, a window painted meanwhile reading on a connection of its own) is part of the outer one:
// it counts from the outer one's start, and the watcher hears that it is over with the outer one.
class ServerWait {
public:
    ServerWait();
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    bool stillWaiting();
    std::chrono::milliseconds waited() const;
    // Whether the program is waiting for a server now (the watcher's window sees to events meanwhile).
    static bool underway();

private:
    bool outermost_;
};

}  // namespace kit
