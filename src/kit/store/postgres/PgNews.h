#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "kit/store/Connection.h"

class QSocketNotifier;
struct pg_conn;

namespace kit::postgres {

// The news of other clerks' commits as the server pushes it: a session listens from its start, and
// the server sends the announcement of each commit (the table it changed) to the session's socket
// as the commit happens, between the answers to the session's statements or behind them. While the
// program waits for the clerk the socket is watched by the event loop, and the session reads what
// came; what came with an answer is taken when the answer is in. The session's own commits are not
// news: it knows them.
class News {
public:
    // `read` reads what the server sent the session meanwhile, and takes the news in it.
    explicit News(std::function<void()> read);
    ~News();
    News(const News&) = delete;
    News& operator=(const News&) = delete;

    // A new session, listening since it was made whole: what was announced before is not known.
    void follow(pg_conn* connection);
    // The session goes, or its connection broke: nothing comes until the next one, which cannot tell
    // what was announced meanwhile.
    void stop();
    // The announcements the session has read, taken.
    void takeRead();
    // What came since this was last asked.
    OthersCommits take();
    // From now on the socket is watched, and `came` hears when news came.
    void watch(std::function<void()> came);

private:
    void tell();

    std::function<void()> read_;
    pg_conn* connection_ = nullptr;
    int ownProcess_ = 0;
    QSet<QString> tables_;  // announced since last asked, in upper case
    bool missed_ = true;    // something may have been announced that never reached the program
    bool told_ = false;     // `came` heard of what is not taken yet
    std::function<void()> came_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kit::postgres
