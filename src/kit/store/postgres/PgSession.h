#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/TableDesign.h"
#include "kit/store/postgres/PgConnect.h"
#include "kit/store/postgres/PgNews.h"

struct pg_conn;
struct pg_result;
class QObject;

namespace kit {
class ServerWait;
}

namespace kit::postgres {

// A result the session hands over; cleared when it goes.
class Result {
public:
    Result() = default;
    explicit Result(pg_result* result) : result_(result) {}
    ~Result();
    Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    Result& operator=(Result&& other) noexcept;
    pg_result* get() const { return result_; }
    int rows() const;
    QString text(int row, int column) const;
    bool isNull(int row, int column) const;

private:
    pg_result* result_ = nullptr;
};

// One session with the server, across a network whose round trips are what an action costs: what
// the program sends is queued and goes as one flight when something waits for an answer, each
// caller's queries with a sync of their own, so that reads that do not depend on each other share
// a round trip and one's failure stops no other's. Results come back to their callers in order.
// While answers are awaited the program's wait watcher is told and the caller's interrupt hook asked.
//
// The program's statements are prepared on the server at their first execution, in the same
// flight, under names the session keeps for their texts: a bounded number, the least recently used
// given up (deallocated ahead of the one taking its place), so that a session's memory on the
// server stays bounded however many statements the clerk's queries make.
//
// A session is lost when the server or the network ends it. Lost between transactions, it is made
// again at the next statement, its settings going first in that statement's flight and its
// statements prepared again there; lost inside one, that transaction is reported as not done and
// every statement of it refused until it is rolled back, never continued on a new session. A write
// whose commit was sent and whose answer was lost is found out on the new session: written, or not.
//
// Of an address with several hosts, the session is on the one that accepts writes, or, while none
// does, on a standby, which serves reading: a write there first looks for a host that takes it again
// and is refused before anything of it is sent when there is none. The clerk is told once, for all of
// a program's sessions of the address, when they go on another host.
class Session {
public:
    // Throws DatabaseError, in the clerk's words, when the server cannot be reached or refuses.
    // The setup's tables name the store's refusals as the program writes them, and its name the
    // session on the server.
    Session(const QString& uri, const EngineSetup& setup);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QString& uri() const { return uri_; }
    const QList<schema::Table>& design() const { return design_; }
    // What the server reported of the session when it began ("is_superuser", "server_encoding"), and
    // the role it was opened as.
    QString parameter(const char* name) const;
    QString user() const;
    int generation() const { return generation_; }
    // Whether the session is on a standby, which only reads; and the host it is on.
    bool onStandby() const { return standby_; }
    const QString& host() const { return host_; }
    bool inTransaction() const;
    // A transaction costs no round trip of its own: its begin goes with its first statement, and a
    // commit that cannot fail (a read's) goes with the next flight, or by itself once the program
    // is back at its event loop, its answer taken with a later one. Counts the transactions begun,
    // so that what belongs to one (a cursor) is known for its own. A write's first statement also
    // asks for its transaction's identifier, by which its fate is asked after should the answer to
    // its commit be lost.
    void beginWithNext(const QByteArray& begin, bool writes);
    void commitUnawaited();
    // Commits a write, with whatever is queued going in the same flight, and returns once it is
    // durable; a commit whose answer was lost returns as well when the new session finds it
    // written. Throws DatabaseError otherwise.
    void commitWrite();
    void rollback();
    // Whether the transaction begun last was not sent yet, which it then never is.
    bool dropUnsentBegin();
    int transactions() const { return transactions_; }

    // The session ready for a statement: made again first when it was lost between transactions.
    // Throws DatabaseError when it cannot be, or when the transaction under way was lost.
    void ready();

    // Whether the transaction under way went with a lost session; its statements are refused.
    bool transactionLost() const { return lostInTransaction_; }

    // What a caller queued: its results, or its refusal, once its flight was answered.
    struct Pending {
        std::vector<Result> results;
        std::optional<DatabaseError> refusal;
        bool answered = false;
    };
    // Queues what the call sends (extended queries: PQsendQueryParams, PQsendDescribePrepared, …),
    // which returns how many queries it queued (0 when one could not be). A begin still to send
    // goes ahead of it. Throws DatabaseError when the session is not ready.
    using Send = std::function<int(pg_conn*)>;
    std::shared_ptr<Pending> queue(Send send);
    // A statement of the program's with its values as texts (null: none), executed under the name
    // the session keeps for its text, prepared in the same flight when the session has not yet.
    std::shared_ptr<Pending> queueStatement(const QByteArray& sql, const QList<QByteArray>& values);
    // The flight goes with everything queued, and answers come in up to the pending one's: its
    // results, each query's in order (a preparation's too). Throws its refusal.
    std::vector<Result> take(Pending& pending);
    // Queues and takes: the last result, or every one put in `all`.
    Result await(const Send& send, std::vector<Result>* all = nullptr);
    // Statements of the session's own, which need no parameters; several go in one flight.
    Result run(const QString& sql);
    std::vector<Result> runAll(const QStringList& statements);
    // The same queued, to go with the next flight, and their results taken later: the last of each.
    using Queued = std::vector<std::shared_ptr<Pending>>;
    Queued queueAll(const QStringList& statements);
    std::vector<Result> takeAll(const Queued& pending);
    Result run(const QByteArray& sql, const QList<QByteArray>& values);
    // Sends as await does, outside any transaction of the session's, and returns the results of the
    // first `answered` queries once they are in: the rest go on on the server while the program
    // does (a commit whose work it need not wait for), and their answers are taken before the next
    // statement's, which is refused with the first of them that failed.
    std::vector<Result> awaitFirst(const Send& send, int answered);

    void setInterrupt(std::function<bool()> keepGoing) { keepGoing_ = std::move(keepGoing); }
    // Other clerks' commits, as the server announces them to this session and the sessions after it.
    News& news() { return news_; }
    // Reads what the server sent while the program waited for nothing else: the answer to a commit
    // not waited for is taken, which lets the announcements behind it be read. A connection that
    // broke is found lost before the next statement.
    void readIdle();
    // A type's name and the type its values are: the base type of a domain, the type itself
    // otherwise.
    struct Type {
        QString name;
        unsigned base = 0;
    };
    const Type& type(unsigned oid);
    // The type a column's values are; a type of the server's own catalog is no domain, and needs
    // no question.
    unsigned baseType(unsigned oid);
    QString nextName() { return QStringLiteral("kit_%1").arg(++names_); }

    // How many statements a session keeps prepared on the server at most.
    static constexpr int kPreparedKept = 100;

private:
    // What one caller queued: sent with a sync of its own; the session's own (a begin, a commit,
    // a deallocation, its settings) may look at its results when they come.
    struct Unit {
        Send send;
        std::shared_ptr<Pending> pending;
        std::function<void(Pending&)> own;
        QByteArray prepares;  // the name it prepares on the server, given up should it fail
        int early = -1;       // its caller is answered after this many queries, the rest owed
        int ended = 0;        // queries whose results are in
        bool owed = false;    // its caller was answered; what is left is the session's
    };
    // A statement prepared on the server under a name, and when it was last used.
    struct Prepared {
        QByteArray name;
        quint64 used = 0;
    };
    // A write whose commit went out and whose answer did not come back: its transaction, and the
    // session that was to answer, which may still hold it.
    struct Unsettled {
        QString transaction;
        QString backend, backendStart;
    };

    // The one way to a new session: a new one is made, and only then does the old one go, what it
    // still owes taken first; the new one's settings are queued ahead of everything, and a commit
    // whose answer was lost is settled. Throws DatabaseError when no host takes a session, the old
    // one, if alive, kept.
    void reconnect();
    void setUp();
    // The session there made anew, and the clerk told of a new host, once for all sessions.
    void moveTo(const OpenedSession& opened);
    void tellWhere() const;
    // The news of other clerks' commits taken from the session made whole.
    void followNews();
    // A standby's session: a write begins, or its server became a primary since it was made.
    bool writeBegins() const { return beginWrites_ && !begin_.isEmpty(); }
    bool promoted() const;
    [[noreturn]] void refuseOnStandby() const;
    // Whether a lost commit was written, asked on new sessions until known; throws DatabaseError
    // when it cannot be known in time.
    bool settleLostCommit();
    // Whether it was written; none when that cannot be known yet.
    std::optional<bool> settle(const Unsettled& lost);
    void settleOnReconnect();
    // Whether the server ended the session while it was idle: its goodbye waits unread.
    bool endedWhileIdle();
    void markLost();
    QString lostText() const;
    [[noreturn]] void refuseLost() const;
    void waitForResult(ServerWait& wait, std::optional<std::chrono::steady_clock::time_point>& cancelled);
    void cancel();
    // Sends everything queued: each unit with its sync, as one flight.
    void go();
    // Sends it soon: with the next flight, once the program is back at its event loop, or when it
    // reads what came while idle.
    void goSoon();
    // The answers to the first unit sent.
    void answerNext(ServerWait& wait, std::optional<std::chrono::steady_clock::time_point>& cancelled);
    // Every unit not answered yet fails as lost.
    void failOutstanding();
    // The answers owed for what was sent: all of them, or only those that have come.
    void takeSent(bool onlyCome);
    void queueOwn(Send send, std::function<void(Pending&)> own = {});
    void queueBegin();
    // The name a text is prepared under, and whether this flight must prepare it; the one used
    // least recently is given up when too many are kept. An empty name: the flight could not go.
    std::pair<QByteArray, bool> preparedName(pg_conn* c, const QByteArray& sql);

    QString uri_;
    QList<schema::Table> design_;
    QString applicationName_;
    pg_conn* connection_ = nullptr;
    int generation_ = 0;
    bool lost_ = false;               // the connection is gone
    bool lostInTransaction_ = false;  // with a transaction under way, not yet rolled back
    bool awaiting_ = false;
    bool gaveUp_ = false;    // the wait of the last flight was given up by the clerk
    bool settling_ = false;  // a lost commit's fate being asked
    std::function<bool()> keepGoing_;
    QHash<unsigned, Type> types_;
    int names_ = 0;
    int transactions_ = 0;
    QByteArray begin_;                // to be sent with the next statement
    bool beginWrites_ = false;        // the transaction begun last is a write
    bool transactionOpen_ = false;    // its begin is queued or sent, its end not yet
    bool standby_ = false;            // the server only reads
    QString host_;                    // as the address names it
    QString notWriting_;              // on a standby: why no host that writes took the session
    QString backend_, backendStart_;  // the server's process for this session, and when it began
    QString transaction_;             // the write under way's identifier
    std::optional<Unsettled> unsettled_;
    std::optional<DatabaseError> setUpRefused_;  // the settings were not taken
    std::deque<Unit> queued_, sent_;
    QHash<QByteArray, Prepared> prepared_;  // by their texts
    quint64 uses_ = 0;
    QByteArray preparing_;                      // the name the unit being sent prepares
    std::optional<DatabaseError> owedRefusal_;  // of what was owed, for the next statement
    std::unique_ptr<QObject> soon_;             // the event loop's timer for a flight that need not wait
    News news_{[this] { readIdle(); }};
};

}  // namespace kit::postgres
