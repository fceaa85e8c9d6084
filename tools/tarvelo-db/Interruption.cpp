#include "Interruption.h"

#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <cstring>

namespace tool {

namespace {

// The handler may only touch what was there before the signal came: fixed slots of encoded names,
// changed with the signals held back.
struct Slot {
    char path[4096];
    bool folder;
    volatile sig_atomic_t used;
};
std::array<Slot, 32> slots{};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void interrupted(int signal) {
    // Files first, then the folders, each list in the order it was given.
    for (const bool folders : {false, true})
        for (const Slot& s : slots)
            if (s.used && s.folder == folders) folders ? ::rmdir(s.path) : ::unlink(s.path);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

int take(const QString& path, bool folder) {
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= qsizetype(sizeof(Slot::path))) return -1;
    for (int i = 0; i < int(slots.size()); ++i) {
        if (slots[i].used) continue;
        std::memcpy(slots[i].path, name.constData(), name.size() + 1);
        slots[i].folder = folder;
        slots[i].used = 1;
        return i;
    }
    return -1;
}

}  // namespace

InterruptionsHeld::InterruptionsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &before_);
}

InterruptionsHeld::~InterruptionsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

void removeOnInterruption() {
    struct sigaction action {};
    action.sa_handler = interrupted;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    for (int s : kSignals) sigaction(s, &action, nullptr);
}

RemovedOnInterruption::RemovedOnInterruption(const QStringList& files, const QString& folder) {
    const InterruptionsHeld held;
    for (const QString& f : files) slots_.append(take(f, false));
    if (!folder.isEmpty()) slots_.append(take(folder, true));
}

RemovedOnInterruption::~RemovedOnInterruption() {
    const InterruptionsHeld held;
    for (int i : slots_)
        if (i >= 0) slots[i].used = 0;
}

}  // namespace tool
