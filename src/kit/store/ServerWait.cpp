/*
 * Keeps one process-wide depth and start time for all waits, so that nested ones share the
 * outermost wait's clock.
 */
#include "kit/store/ServerWait.h"

namespace kit {

namespace {

WaitWatcher*& watcher() {
    static WaitWatcher* w = nullptr;
    return w;
}

struct Waits {
    int depth = 0;
    std::chrono::steady_clock::time_point start;  // of the outermost
};

Waits& waits() {
    static Waits w;
    return w;
}

}  // namespace

void setWaitWatcher(WaitWatcher* w) { watcher() = w; }

// The depth is compared before it is raised: 0 makes this wait the outermost, while 1 or more
// leaves the running start time alone.
ServerWait::ServerWait() : outermost_(waits().depth++ == 0) {
    if (outermost_) waits().start = std::chrono::steady_clock::now();
}

ServerWait::~ServerWait() {
    // Lowered before the watcher is called, so underway() is already false inside waitOver().
    --waits().depth;
    if (outermost_ && watcher()) watcher()->waitOver();
}

bool ServerWait::underway() { return waits().depth > 0; }

bool ServerWait::stillWaiting() { return !watcher() || watcher()->stillWaiting(waited()); }

std::chrono::milliseconds ServerWait::waited() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - waits().start);
}

}  // namespace kit
