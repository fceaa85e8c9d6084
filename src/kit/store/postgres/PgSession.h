#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

#include "kit/store/Engine.h"
#include "kit/store/TableDesign.h"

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

// One session with the server: the settings every session takes, statements sent and their results
// awaited (asking the caller's interrupt hook meanwhile), and a new session after the old one was
// lost. Statements prepared on the server belong to one session: its generation tells which.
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
    // The handle, with a new session made first when the last one was lost. Throws DatabaseError
    // when the server cannot be reached again.
    pg_conn* handle();
    int generation() const { return generation_; }
    bool inTransaction() const;
    // A transaction costs no round trip of its own: its begin is sent with its first statement,
    // and a commit that cannot fail (a read's) is not waited for, its answer taken before the next
    // statement's. Counts the transactions begun, so that what belongs to one (a cursor) is known
    // for its own.
    void beginWithNext(const QByteArray& begin);
    void commitUnawaited();
    // Whether the transaction begun last was not sent yet, which it then never is.
    bool dropUnsentBegin() { return !std::exchange(begin_, QByteArray()).isEmpty(); }
    int transactions() const { return transactions_; }

    // Sends with the given call and awaits the results: the last is returned, or every one put in
    // `all`. Throws the refusal of the first that failed. A simple statement
    // (PQsendQuery) cannot go with a begin, which is then sent first.
    enum class Protocol { Extended, Simple };
    Result await(const std::function<int(pg_conn*)>& send, Protocol protocol = Protocol::Extended,
                 std::vector<Result>* all = nullptr);
    // Statements of the session's own, which need no parameters.
    Result run(const QString& sql);
    // Several of them sent at once; the result of each.
    std::vector<Result> runAll(const QString& sql);
    Result run(const QByteArray& sql, const QList<QByteArray>& values);

    void setInterrupt(std::function<bool()> keepGoing) { keepGoing_ = std::move(keepGoing); }
    // Whether a change was announced (or may have been missed) since last asked.
    bool changesAnnounced();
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
    void begin();
    void waitForResult(pg_conn* connection);
    void takeCommitAnswer(pg_conn* connection);
    // The results up to the end of the statements, or of the pipeline at its sync: the last, or
    // every one in `all` when asked.
    Result collect(pg_conn* connection, bool pipeline, std::vector<Result>* all = nullptr);

    QString uri_;
    QList<schema::Table> design_;
    pg_conn* connection_ = nullptr;
    int generation_ = 0;
    bool missedAnnouncements_ = true;
    std::function<bool()> keepGoing_;
    QHash<unsigned, Type> types_;
    int names_ = 0;
    int transactions_ = 0;
    QByteArray begin_;         // to be sent with the next statement
    bool commitSent_ = false;  // its answer not taken yet
};

}  // namespace kit::postgres
