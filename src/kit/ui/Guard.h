#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace kit::ui {

// Ends an operation after a message has already been shown: nothing more is said, nothing more is
// done, and the guard of the handler lets it end quietly.
struct SilentAbort {};

[[noreturn]] inline void stopSilently() { throw SilentAbort{}; }

// Refuses the operation under way with a message. The operation unwinds first, undoing what it had
// begun, and the guard of the handler then shows the message and ends quietly: so that while the
// box is up, nothing shows a refused value as if it were stored.
struct Refusal {
    QString message;
};

[[noreturn]] inline void refuse(const QString& message) { throw Refusal{message}; }

// Runs an event handler. An error that leaves it is shown in the general error box and the
// program goes on; a refusal shows its message and a silent abort nothing, and both end it quietly.
// The store's remarks on the handler's work are shown first. Returns false when the handler did not
// finish.
bool guarded(const std::function<void()>& handler);

// Connects a signal to an event handler that runs guarded; the signal's arguments are not passed.
template <typename Sender, typename Signal>
void onSignal(Sender* sender, Signal signal, std::function<void()> handler) {
    QObject::connect(sender, signal, sender, [handler = std::move(handler)] { guarded(handler); });
}

// The text of the error being handled, for a catch block that shows it itself.
QString currentErrorText();

}  // namespace kit::ui
