#include "kit/store/ServerWait.h"

namespace kit {

namespace {

WaitWatcher*& watcher() {
    static WaitWatcher* w = nullptr;
    return w;
}

int& depth() {
    static int d = 0;
    return d;
}

}  // namespace

void setWaitWatcher(WaitWatcher* w) { watcher() = w; }

ServerWait::ServerWait() : start_(std::chrono::steady_clock::now()), outermost_(depth()++ == 0) {}

ServerWait::~ServerWait() {
    --depth();
    if (outermost_ && watcher()) watcher()->waitOver();
}

// A wait inside another is the outer one's business.
bool ServerWait::stillWaiting() { return !outermost_ || !watcher() || watcher()->stillWaiting(waited()); }

std::chrono::milliseconds ServerWait::waited() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
}

}  // namespace kit
