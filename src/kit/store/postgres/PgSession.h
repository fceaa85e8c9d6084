#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "kit/store/Engine.h"
#include "kit/store/TableDesign.h"
#include "kit/store/postgres/PgConnect.h"
#include "kit/store/postgres/PgNews.h"

struct pg_conn;
struct pg_result;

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

// One session with the server: statements sent and their results awaited (telling the program's
// wait watcher and asking the caller's interrupt hook meanwhile), and, after the session was lost,
// a new one made whole before anything runs on it. Statements prepared on the server belong to one
// session: its generation tells which.
//
// A session is lost when the server or the network ends it. Lost between transactions, it is made
// again at the next statement; lost inside one, that transaction is reported as not done and every
// statement of it refused until it is rolled back, never continued on a new session. A write whose
// commit was sent and whose answer was lost is found out on the new session: written, or not.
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
    // A transaction costs no round trip of its own: its begin is sent with its first statement,
    // and a commit that cannot fail (a read's) is not waited for, its answer taken before the next
    // statement's. Counts the transactions begun, so that what belongs to one (a cursor) is known
    // for its own. A write's first statement also asks for its transaction's identifier, by which
    // its fate is asked after should the answer to its commit be lost.
    void beginWithNext(const QByteArray& begin, bool writes);
    void commitUnawaited();
    // Commits a write and returns once it is durable; a commit whose answer was lost returns as
    // well when the new session finds it written. Throws DatabaseError otherwise.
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

    // Sends with the given call, which queues extended queries (PQsendPrepare, PQsendQueryParams,
    // …) and returns how many (0 when one could not be queued), and awaits their results: the last
    // is returned, or every one put in `all`. They go as one pipeline, with a begin still to send
    // ahead of them. Throws the refusal of the first that failed.
    using Send = std::function<int(pg_conn*)>;
    Result await(const Send& send, std::vector<Result>* all = nullptr);
    // Statements of the session's own, which need no parameters, sent as text; a begin still to
    // send goes in front of them in it.
    Result run(const QString& sql);
    // Several of them sent at once; the result of each.
    std::vector<Result> runAll(const QString& sql);
    Result run(const QByteArray& sql, const QList<QByteArray>& values);
    // Sends as await does, outside any transaction of the session's, and returns the results of the
    // first `answered` queries once they are in: the rest go on on the server while the program
    // does (a commit whose work it need not wait for), and their answers are taken before the next
    // statement, which is refused with the first of them that failed.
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

private:
    // A write whose commit went out and whose answer did not come back: its transaction, and the
    // session that was to answer, which may still hold it.
    struct Unsettled {
        QString transaction;
        QString backend, backendStart;
    };

    // The one way to a new session: a new one is made and made whole (its settings taken and
    // checked, outside any transaction), and only then does the old one go; a commit whose answer was
    // lost is settled. Throws DatabaseError when no host takes a session, the old one, if alive, kept.
    void reconnect();
    void setUp();
    // The session there made anew, and the clerk told of a new host, once for all sessions.
    void take(const OpenedSession& opened);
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
    bool serverTransactionOpen() const;
    void markLost();
    QString lostText() const;
    [[noreturn]] void refuseLost() const;
    void waitForResult();
    void cancel();
    void takeCommitAnswer();
    void takeOwed();
    std::vector<Result> simple(const QByteArray& sql);
    // Sends, outside what ready() and a begin do, and collects; `begins`: the flight begins a
    // transaction; `answered`: of a pipeline, the queries waited for (-1: all).
    std::vector<Result> exchange(const Send& send, bool pipeline, bool begins, int answered = -1);
    // The results up to the end of the statements, or of the pipeline at its sync: `queries` of
    // them, each ended by an empty result; or only the first `answered` queries', the rest owed.
    std::vector<Result> collect(bool pipeline, int queries, int answered = -1);
    // The caller's results of a flight that began with the session's own begin: the last, or every
    // one put in `theirs`. A write's identifier is taken from its flight.
    Result takeOwn(std::vector<Result>& results, const QByteArray& begin, std::vector<Result>* theirs);

    QString uri_;
    QList<schema::Table> design_;
    QString applicationName_;
    pg_conn* connection_ = nullptr;
    int generation_ = 0;
    bool lost_ = false;               // the connection is gone
    bool lostInTransaction_ = false;  // with a transaction under way, not yet rolled back
    bool awaiting_ = false;
    bool gaveUp_ = false;  // the wait of the last exchange was given up by the clerk
    bool settling_ = false;  // a lost commit's fate being asked
    std::function<bool()> keepGoing_;
    QHash<unsigned, Type> types_;
    int names_ = 0;
    int transactions_ = 0;
    QByteArray begin_;                // to be sent with the next statement
    bool beginWrites_ = false;        // the transaction begun last is a write
    bool commitSent_ = false;         // its answer not taken yet
    bool standby_ = false;            // the server only reads
    QString host_;                    // as the address names it
    QString notWriting_;              // on a standby: why no host that writes took the session
    int owed_ = 0;                    // queries of the last pipeline whose answers are not taken yet
    QString backend_, backendStart_;  // the server's process for this session, and when it began
    QString transaction_;             // the write under way's identifier
    std::optional<Unsettled> unsettled_;
    News news_{[this] { readIdle(); }};
};

}  // namespace kit::postgres
