#pragma once

#include <signal.h>

#include <QString>
#include <QStringList>

// What a command writes under a temporary name goes when the command is interrupted (Ctrl+C,
// SIGTERM, SIGHUP at the end of a session): the tool removes it and then ends by the same signal,
// so that a shell sees status 130, 143 or 129.
namespace tool {

// Installs the handlers; called once, before any command runs.
void removeOnInterruption();

// Paths to remove when interrupted, files before the folders that hold them, for as long as the
// object lives. A folder is removed only when it is empty by then.
class RemovedOnInterruption {
public:
    explicit RemovedOnInterruption(const QStringList& files, const QString& folder = {});
    ~RemovedOnInterruption();
    RemovedOnInterruption(const RemovedOnInterruption&) = delete;
    RemovedOnInterruption& operator=(const RemovedOnInterruption&) = delete;

private:
    QList<int> slots_;
};

// While one lives an interruption waits, so that a few steps that belong together (a file moved
// aside and another moved into its place) are all taken or none.
class InterruptionsHeld {
public:
    InterruptionsHeld();
    ~InterruptionsHeld();
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

private:
    sigset_t before_;
};

}  // namespace tool
