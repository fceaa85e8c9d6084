/*
 * Waits for a cursor to read its rows again, by attaching an observer that remembers having heard
 * so. One function asks the cursor to resync on each turn; the other only runs the event loop and
 * leaves the cursor to act by itself.
 */
#include "support/News.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "kit/store/DataSet.h"

namespace {

// A cursor reads its rows again only when its table changed.
class ReadAgain : public kit::DataSetObserver {
public:
    void dataEvent(kit::DataEvent event, kit::Field*) override {
        if (event == kit::DataEvent::DataSetChange || event == kit::DataEvent::RowsChange) heard = true;
    }
    bool heard = false;
};

}  // namespace

void catchUpWithOthers(kit::DataSet& cursor) {
    ReadAgain readAgain;
    cursor.attach(&readAgain);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Comes before the check, so the cursor looks at least once.
        cursor.resyncIfStale();
        if (readAgain.heard || waited.elapsed() > 5000) break;
        QThread::msleep(2);
    }
    // The observer lives on this stack frame and must be detached before it goes.
    cursor.detach(&readAgain);
}

bool broughtUpToDate(kit::DataSet& cursor, std::chrono::milliseconds within) {
    ReadAgain readAgain;
    cursor.attach(&readAgain);
    QElapsedTimer waited;
    waited.start();
    while (!readAgain.heard && waited.elapsed() < within.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    cursor.detach(&readAgain);
    QCoreApplication::processEvents();  // and painted
    return readAgain.heard;
}
