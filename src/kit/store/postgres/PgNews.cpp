/*
 * Collects the tables changed by other sessions' commits from libpq's notification queue. takeRead
 * fills the set, tell wakes the listener once, and nothing wakes it again until take empties the
 * set.
 */
#include "kit/store/postgres/PgNews.h"

#include <libpq-fe.h>

#include <QSocketNotifier>

namespace kit::postgres {

News::News(std::function<void()> read) : read_(std::move(read)) {}

News::~News() = default;

void News::follow(pg_conn* connection) {
    stop();
    connection_ = connection;
    ownProcess_ = PQbackendPID(connection);
    // Needs connection_ already set, or watch would make no notifier.
    if (came_) watch(std::move(came_));
}

// The notifier may be the one whose signal is being seen to: it goes with the next session.
void News::stop() {
    if (notifier_) notifier_->setEnabled(false);
    connection_ = nullptr;
    missed_ = true;
}

void News::watch(std::function<void()> came) {
    came_ = std::move(came);
    if (connection_) {
        notifier_ = std::make_unique<QSocketNotifier>(PQsocket(connection_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read_(); });
    }
    if (missed_ || !tables_.isEmpty()) tell();
}

void News::tell() {
    // Without a listener told_ stays false, so a later watch can still tell.
    if (!came_ || std::exchange(told_, true)) return;
    came_();
}

void News::takeRead() {
    if (!connection_) return;
    bool any = false;
    while (PGnotify* n = PQnotifies(connection_)) {
        if (n->be_pid != ownProcess_) {
            tables_.insert(QString::fromUtf8(n->extra).toUpper());
            any = true;
        }
        // libpq leaves freeing each notification to the caller.
        PQfreemem(n);
    }
    if (any) tell();
}

OthersCommits News::take() {
    told_ = false;
    // With no connection missed_ stays true; after follow, the first take reports true, the next
    // false.
    return {std::exchange(missed_, !connection_), std::exchange(tables_, {})};
}

}  // namespace kit::postgres
