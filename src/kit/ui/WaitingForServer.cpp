/*
 * Shows a window with a cancel button while the program waits for the database server. The single
 * Watcher is told of the wait's progress through stillWaiting(), which shows the window, handles
 * pending events and returns false once the button was clicked. When the wait ends, waitOver()
 * removes the window and clears the flag for the next wait.
 */
#include "kit/ui/WaitingForServer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/store/ServerWait.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kit::ui {

namespace {

// A wait shorter than this is not shown: a post on a slow network takes that long.
constexpr auto kMoment = 700ms;

class WaitingWindow : public QDialog {
public:
    explicit WaitingWindow(bool& cancelled) : QDialog(QApplication::activeWindow()) {
        setWindowTitle(QGuiApplication::applicationName());
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* layout = new QVBoxLayout(this);
        waiting_ = new QLabel(this);
        layout->addWidget(waiting_);
        auto* cancel = new QPushButton(u"Отменить"_s, this);
        cancel->setAccessibleName(cancel->text());
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        connect(cancel, &QPushButton::clicked, this, [&cancelled] { cancelled = true; });
    }
    void show(std::chrono::milliseconds waited) {
        const QString text = u"Программа ждёт ответа сервера базы данных (%1 с)…"_s.arg(
            std::chrono::duration_cast<std::chrono::seconds>(waited).count());
        // Whole seconds are cut, not rounded, so 1700 ms reads as 1 and the label changes about
        // once a second.
        if (waiting_->text() != text) waiting_->setText(text);
        if (!isVisible()) QDialog::show();
    }
    // Esc gives up waiting as the button does; the window closes only with the wait.
    void reject() override {}

private:
    QLabel* waiting_;
};

class Watcher : public WaitWatcher {
public:
    bool stillWaiting(std::chrono::milliseconds waited) override {
        // Handling events below can start another wait that calls back in here; it gets the answer
        // without a second round of events.
        if (waited < kMoment || inside_) return !cancelled_;
        inside_ = true;
        if (!window_) window_ = new WaitingWindow(cancelled_);
        window_->show(waited);
        // Without this the window would neither paint nor receive the click, as the event loop is
        // held up by the wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        inside_ = false;
        return !cancelled_;
    }
    void waitOver() override {
        // Null when the wait stayed under kMoment, and deleting null does nothing.
        delete window_.data();
        cancelled_ = false;
    }

private:
    QPointer<WaitingWindow> window_;
    bool cancelled_ = false;
    bool inside_ = false;  // its events are being seen to
};

}  // namespace

void watchServerWaits() {
    static Watcher watcher;
    setWaitWatcher(&watcher);
}

}  // namespace kit::ui
