#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A relay on the loopback between clients and a PostgreSQL server's Unix socket, standing for the
// network between a clerk's PC and the office server: it forwards every byte, and on request holds
// them, drops them, or closes the connections, in either direction. It reads the protocol's messages
// as they pass, so that a connection can be cut at one statement of a transaction: before the server
// gets it, once the server has it, or once the server has answered it, the answer never reaching the
// client.
//
// It can also stand for a slower network: each direction's bytes wait a while before they go on, and
// it counts the round trips the clients waited for.
//
// It runs on a thread of its own; every call takes effect before it returns.
class PgRelay {
public:
    enum class Way { ToServer = 1, ToClient = 2, Both = 3 };
    enum class Moment {
        BeforeSending,  // the server never gets the statement
        AfterSending,   // the server gets it whole; the connection closes before its answer
        AfterAnswer,    // the server answers it; the answer is dropped and the connection closed
    };

    // Listens on 127.0.0.1 at a port of its own; each connection is joined to the server's socket at
    // `serverSocket` (a path: FOLDER/.s.PGSQL.5432).
    explicit PgRelay(const QString& serverSocket);
    ~PgRelay();
    PgRelay(const PgRelay&) = delete;
    PgRelay& operator=(const PgRelay&) = delete;

    int port() const { return port_; }
    // A libpq URI through the relay: postgresql://127.0.0.1:PORT/DATABASE?user=USER, without TLS.
    QString uri(const QString& database, const QString& user) const;

    // Bytes going that way are held until resume(), in connections open now and new ones.
    void pause(Way way);
    // Bytes going that way are dropped: connections stay open and new ones are taken, but nothing
    // arrives, as when a network loses every packet.
    void blackhole(Way way);
    // Forwarding again; held bytes go on.
    void resume();
    // Every connection open now is closed at once, both ends; new ones go through.
    void cut();
    // The next connection whose client sends a statement that begins so (letter case aside, "COMMIT",
    // "UPDATE") is cut at that moment; once.
    void cutAt(const QByteArray& statement, Moment moment);
    // The next connection whose client sends a statement that begins so goes silent there: the
    // statement and all that follows, either way, are dropped, and both ends stay open, as when the
    // network is lost under a session; once.
    void silenceAt(const QByteArray& statement);
    // Whether the cut or the silence asked by cutAt or silenceAt has happened.
    bool hasCut() const;
    // How many connections clients have made through the relay.
    int connections() const;

    // Each direction's bytes wait this long before they go on, as on a network whose round trip is
    // twice it (plus the loopback's own). Bytes on their way keep the wait they were given.
    void setDelay(std::chrono::microseconds oneWay);
    // What clients sent and received since the last reset: a flight is what a client sends after it
    // last received something, so the flights are the round trips the clients waited for.
    struct Counts {
        int flights = 0;
        qint64 toServer = 0;
        qint64 toClient = 0;
    };
    Counts counts() const;
    void resetCounts();

private:
    struct Pair;
    class Line;
    void run();
    void accept();
    // Reads what is there, forwards what may go; false when the pair is done.
    bool serve(Pair& pair, short clientEvents, short serverEvents);
    void fromClient(Pair& pair);
    void fromServer(Pair& pair);
    void close(Pair& pair);
    std::chrono::microseconds delay() const;
    // Runs `change` under the lock and returns once the relay's thread has acted on it.
    template <typename Change>
    void apply(Change&& change);

    QByteArray serverSocket_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable acted_;
    std::uint64_t asked_ = 0, done_ = 0;  // changes asked for and acted on
    bool stopping_ = false;
    int paused_ = 0, dropped_ = 0;  // Way bits
    bool cutAll_ = false;
    QByteArray cutStatement_;
    Moment cutMoment_ = Moment::BeforeSending;
    bool silence_ = false;  // the statement silences its connection instead of cutting it
    bool cutDone_ = false;
    int connections_ = 0;

    std::atomic<std::int64_t> delayMicroseconds_{0};
    std::atomic<int> flights_{0};
    std::atomic<qint64> toServerBytes_{0}, toClientBytes_{0};

    std::vector<std::unique_ptr<Pair>> pairs_;  // the relay's thread's own
};
