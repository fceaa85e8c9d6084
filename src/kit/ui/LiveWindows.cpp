#include "kit/ui/LiveWindows.h"

#include <QApplication>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "kit/store/DataSet.h"
#include "kit/store/Database.h"
#include "kit/store/ServerWait.h"

using namespace std::chrono_literals;

namespace kit::ui {

namespace {

struct Live {
    bool pending = false;  // news came that no update has looked at yet
    bool queued = false;   // an update is on its way to the event loop
    int atWork = 0;        // handlers at work, the outer ones in windows behind included
    QList<int> loops;      // for each window loop running, the handlers at work when it began
};

Live& live() {
    static Live l;
    return l;
}

bool noHandlerAtWork() {
    const Live& l = live();
    return l.atWork == (l.loops.isEmpty() ? 0 : l.loops.last());
}

void update();

void schedule() {
    Live& l = live();
    if (!l.pending || l.queued) return;
    l.queued = true;
    QMetaObject::invokeMethod(qApp, update, Qt::QueuedConnection);
}

// A failure leaves the windows as they were: the clerk's next action meets it and is told.
void update() {
    Live& l = live();
    l.queued = false;
    if (!l.pending) return;
    if (!betweenActions()) {
        // A handler's end schedules it again; a wait outside any handler (a paint that reads) is
        // looked at again shortly.
        if (noHandlerAtWork()) QTimer::singleShot(50ms, qApp, schedule);
        return;
    }
    l.pending = false;
    const Database::Gesture once;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        try {
            bringUpToDate(window);
        } catch (...) {
        }
    }
}

}  // namespace

void followOthersCommits() {
    Database::followOthers([] {
        live().pending = true;
        schedule();
    });
}

void bringUpToDate(QObject* owner) {
    const Database::Gesture once;
    for (DataSet* d : owner->findChildren<DataSet*>()) d->resyncIfStale();
}

bool betweenActions() { return noHandlerAtWork() && !ServerWait::underway(); }

AtWork::AtWork() { ++live().atWork; }

AtWork::~AtWork() {
    --live().atWork;
    schedule();
}

WindowLoop::WindowLoop() { live().loops.append(live().atWork); }

WindowLoop::~WindowLoop() { live().loops.removeLast(); }

}  // namespace kit::ui
