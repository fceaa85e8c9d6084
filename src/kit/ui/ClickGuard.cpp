/*
 * Drops at most one mouse press on request: a filter on the whole application is armed, eats the
 * next press or double-click and disarms itself. If none comes, a zero timer disarms it, so that a
 * later click gets through.
 */
#include "kit/ui/ClickGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace kit::ui {

namespace {

class PressFilter : public QObject {
public:
    bool armed = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (armed && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
            armed = false;
            return true;
        }
        return false;
    }
};

PressFilter& filter() {
    static PressFilter* f = [] {
        auto* p = new PressFilter;
        // The application owns the filter, so it must exist before the first call.
        p->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(p);
        return p;
    }();
    return *f;
}

}  // namespace

void swallowPendingPress() {
    PressFilter& f = filter();
    f.armed = true;
    // The press, if one caused the focus change, is delivered before queued events run.
    QTimer::singleShot(0, &f, [&f] { f.armed = false; });
}

}  // namespace kit::ui
