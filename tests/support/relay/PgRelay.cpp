#include "PgRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QHash>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The start-up phase's requests whose answer is one byte, and the request that cancels.
constexpr std::uint32_t kTlsRequest = 80877103, kGssRequest = 80877104, kCancelRequest = 80877102;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("the relay: ") + what + ": " + std::strerror(errno));
}

std::uint32_t bigEndian(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return ntohl(v);
}

void nonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what the socket has; false at its end or on an error.
bool readInto(int fd, QByteArray& into) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Writes what it can; false on an error.
bool writeFrom(int fd, QByteArray& from) {
    while (!from.isEmpty()) {
        const ssize_t n = ::send(fd, from.constData(), from.size(), MSG_NOSIGNAL);
        if (n > 0) {
            from.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// One message of a stream: a type byte (none in the start-up phase) and a length that counts itself.
struct Message {
    char type = 0;
    QByteArray bytes;    // the whole message
    QByteArray payload;  // after the length
};

// The next whole message from `at` on, which moves past it.
bool takeMessage(const QByteArray& stream, qsizetype& at, bool typed, Message& m) {
    const int header = typed ? 5 : 4;
    if (stream.size() - at < header) return false;
    const std::uint32_t length = bigEndian(stream.constData() + at + header - 4);
    const qsizetype total = header - 4 + qsizetype(length);
    if (length < 4 || stream.size() - at < total) return false;
    m.type = typed ? stream[at] : 0;
    m.bytes = QByteArray::fromRawData(stream.constData() + at, total);
    m.payload = QByteArray::fromRawData(stream.constData() + at + header, total - header);
    at += total;
    return true;
}

// A text of a message, copied out of it.
QByteArray untilNul(const QByteArray& bytes, qsizetype from = 0) {
    const qsizetype end = bytes.indexOf('\0', from);
    const qsizetype length = (end < 0 ? bytes.size() : end) - from;
    return length > 0 ? QByteArray(bytes.constData() + from, length) : QByteArray();
}

bool begins(const QByteArray& text, const QByteArray& start) {
    return text.trimmed().left(start.size()).compare(start, Qt::CaseInsensitive) == 0;
}

using Clock = std::chrono::steady_clock;

}  // namespace

// Bytes on their way in one direction: each piece goes on once its wait is over, in order.
class PgRelay::Line {
public:
    void add(const QByteArray& bytes, Clock::duration wait) {
        if (bytes.isEmpty()) return;
        if (wait <= Clock::duration::zero() && waiting_.empty())
            ready_ += bytes;
        else
            // A copy: the bytes may be a view of what was read, which moves on.
            waiting_.push_back({Clock::now() + wait, QByteArray(bytes.constData(), bytes.size())});
    }
    // What may be written now: the pieces whose wait is over.
    QByteArray& ready() {
        const Clock::time_point now = Clock::now();
        while (!waiting_.empty() && waiting_.front().due <= now) {
            ready_ += waiting_.front().bytes;
            waiting_.pop_front();
        }
        return ready_;
    }
    bool isEmpty() const { return ready_.isEmpty() && waiting_.empty(); }
    // When the next piece may go; none while nothing waits.
    std::optional<Clock::time_point> nextDue() const {
        if (waiting_.empty()) return std::nullopt;
        return waiting_.front().due;
    }

private:
    struct Piece {
        Clock::time_point due;
        QByteArray bytes;
    };
    std::deque<Piece> waiting_;
    QByteArray ready_;
};

struct PgRelay::Pair {
    int client = -1, server = -1;
    QByteArray clientIn, serverIn;  // read, not yet forwarded
    Line toServer, toClient;        // to be written
    bool answered = true;           // the client received something since it last sent
    bool clientEnded = false, serverEnded = false;
    bool clientQuiet = false;                // nothing more of the client's is read or forwarded
    bool silent = false;                     // nothing more is forwarded either way
    bool started = false;                    // the client's start-up message went
    int oneByteAnswers = 0;                  // owed by the server to TLS and GSS requests
    bool serverReadable = true;              // false once the server speaks TLS
    QHash<QByteArray, QByteArray> prepared;  // statement texts by name
    int syncs = 0, readies = 0;              // the client's synchronisation points sent, the server's answers to them
    // A cut under way: forwarding the rest of the statement's flight, then closing once it is
    // written or once the server answered it.
    bool toFlightEnd = false;
    Moment moment = Moment::BeforeSending;
    bool closeWhenWritten = false;
    int closeAtReady = 0;
};

PgRelay::PgRelay(const QString& serverSocket) : serverSocket_(serverSocket.toLocal8Bit()) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        fail("listen");
    port_ = ntohs(address.sin_port);
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe2");
    thread_ = std::thread([this] { run(); });
}

PgRelay::~PgRelay() {
    apply([this] { stopping_ = true; });
    thread_.join();
    for (auto& pair : pairs_) close(*pair);
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

QString PgRelay::uri(const QString& database, const QString& user) const {
    return u"postgresql://127.0.0.1:%1/%2?user=%3&sslmode=disable&gssencmode=disable"_s.arg(port_).arg(database, user);
}

template <typename Change>
void PgRelay::apply(Change&& change) {
    std::unique_lock lock(mutex_);
    change();
    const std::uint64_t ticket = ++asked_;
    (void)!::write(wake_[1], "x", 1);
    acted_.wait(lock, [&] { return done_ >= ticket; });
}

void PgRelay::pause(Way way) {
    apply([&] { paused_ |= int(way); });
}

void PgRelay::blackhole(Way way) {
    apply([&] { dropped_ |= int(way); });
}

void PgRelay::resume() {
    apply([&] { paused_ = dropped_ = 0; });
}

void PgRelay::cut() {
    apply([&] { cutAll_ = true; });
}

void PgRelay::cutAt(const QByteArray& statement, Moment moment) {
    apply([&] {
        cutStatement_ = statement;
        cutMoment_ = moment;
        silence_ = false;
        cutDone_ = false;
    });
}

void PgRelay::silenceAt(const QByteArray& statement) {
    apply([&] {
        cutStatement_ = statement;
        silence_ = true;
        cutDone_ = false;
    });
}

bool PgRelay::hasCut() const {
    std::lock_guard lock(mutex_);
    return cutDone_;
}

int PgRelay::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

void PgRelay::setDelay(std::chrono::microseconds oneWay) {
    apply([&] { delayMicroseconds_ = oneWay.count(); });
}

std::chrono::microseconds PgRelay::delay() const { return std::chrono::microseconds(delayMicroseconds_.load()); }

PgRelay::Counts PgRelay::counts() const { return {flights_.load(), toServerBytes_.load(), toClientBytes_.load()}; }

void PgRelay::resetCounts() {
    apply([&] {
        flights_ = 0;
        toServerBytes_ = toClientBytes_ = 0;
    });
}

void PgRelay::run() {
    for (;;) {
        std::uint64_t asked;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                done_ = asked_;
                acted_.notify_all();
                return;
            }
            if (std::exchange(cutAll_, false)) {
                for (auto& pair : pairs_) close(*pair);
                pairs_.clear();
            }
            asked = asked_;
        }
        // What was held may go now; what is dropped goes.
        for (auto it = pairs_.begin(); it != pairs_.end();) {
            if (serve(**it, 0, 0)) {
                ++it;
            } else {
                close(**it);
                it = pairs_.erase(it);
            }
        }
        {
            std::lock_guard lock(mutex_);
            done_ = asked;
            acted_.notify_all();
        }

        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        // A socket with nothing to wait for is left out, or its end would wake the poll at once.
        const auto watch = [&](int fd, bool read, bool write) {
            const short events = short((read ? POLLIN : 0) | (write ? POLLOUT : 0));
            fds.push_back({events ? fd : -1, events, 0});
        };
        for (const auto& pair : pairs_) {
            watch(pair->client, !pair->clientEnded && !pair->clientQuiet, !pair->toClient.ready().isEmpty());
            watch(pair->server, !pair->serverEnded, !pair->toServer.ready().isEmpty());
        }
        // Bytes kept back by the delay wake the relay when they are due.
        Clock::time_point wakeAt = Clock::now() + std::chrono::seconds(1);
        for (const auto& pair : pairs_)
            for (const Line* line : {&pair->toServer, &pair->toClient})
                if (const auto due = line->nextDue()) wakeAt = std::min(wakeAt, *due);
        const auto wait = std::max(Clock::duration::zero(), wakeAt - Clock::now());
        const timespec timeout{time_t(std::chrono::duration_cast<std::chrono::seconds>(wait).count()),
                               long((wait % std::chrono::seconds(1)) / std::chrono::nanoseconds(1))};
        if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0 && errno != EINTR) fail("poll");
        if (fds[0].revents) {
            char drain[64];
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        for (std::size_t i = 0; i < pairs_.size();) {
            const short clientEvents = fds[2 + 2 * i].revents, serverEvents = fds[3 + 2 * i].revents;
            if (serve(*pairs_[i], clientEvents, serverEvents)) {
                ++i;
                continue;
            }
            close(*pairs_[i]);
            pairs_.erase(pairs_.begin() + i);
            fds.erase(fds.begin() + 2 + 2 * i, fds.begin() + 4 + 2 * i);
        }
        if (fds[1].revents & POLLIN) accept();
    }
}

void PgRelay::accept() {
    for (;;) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) return;
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, serverSocket_.constData(), sizeof address.sun_path - 1);
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // No server: the client is refused as it would be by a host without one.
            if (server >= 0) ::close(server);
            ::close(client);
            continue;
        }
        nonBlocking(server);
        // A network's stack sends at once what the program writes; so does the relay.
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto pair = std::make_unique<Pair>();
        pair->client = client;
        pair->server = server;
        pairs_.push_back(std::move(pair));
        std::lock_guard lock(mutex_);
        ++connections_;
    }
}

bool PgRelay::serve(Pair& pair, short clientEvents, short serverEvents) {
    const qsizetype clientHad = pair.clientIn.size(), serverHad = pair.serverIn.size();
    if ((clientEvents & (POLLIN | POLLHUP | POLLERR)) && !pair.clientQuiet && !readInto(pair.client, pair.clientIn))
        pair.clientEnded = true;
    if ((serverEvents & (POLLIN | POLLHUP | POLLERR)) && !readInto(pair.server, pair.serverIn)) pair.serverEnded = true;
    if (pair.clientIn.size() > clientHad) {
        toServerBytes_ += pair.clientIn.size() - clientHad;
        if (std::exchange(pair.answered, false)) ++flights_;
    }
    if (pair.serverIn.size() > serverHad) toClientBytes_ += pair.serverIn.size() - serverHad;
    int paused, dropped;
    {
        std::lock_guard lock(mutex_);
        paused = paused_;
        dropped = dropped_;
    }
    const bool toServerDropped = pair.silent || (dropped & int(Way::ToServer));
    const bool toClientDropped = pair.silent || (dropped & int(Way::ToClient));
    if (toServerDropped) pair.clientIn.clear();
    if (toClientDropped) pair.serverIn.clear();
    if (!(paused & int(Way::ToServer))) fromClient(pair);
    if (pair.client < 0) return false;  // cut before the statement
    if (!(paused & int(Way::ToClient)) || pair.closeAtReady) fromServer(pair);
    if (pair.closeAtReady && pair.readies >= pair.closeAtReady) return false;
    QByteArray& toClient = pair.toClient.ready();
    const qsizetype owed = toClient.size();
    if (!writeFrom(pair.server, pair.toServer.ready()) || !writeFrom(pair.client, toClient)) return false;
    if (toClient.size() < owed) pair.answered = true;
    if (pair.closeWhenWritten && pair.toServer.isEmpty()) return false;
    // An end goes on to the other side with what came before it, unless the way is lost.
    const bool clientGone =
        pair.clientEnded && !pair.clientQuiet && !toServerDropped && pair.clientIn.isEmpty() && pair.toServer.isEmpty();
    const bool serverGone = pair.serverEnded && !toClientDropped && pair.serverIn.isEmpty() && pair.toClient.isEmpty();
    return !clientGone && !serverGone;
}

void PgRelay::fromClient(Pair& pair) {
    qsizetype at = 0;
    Message m;
    while (!pair.clientQuiet && takeMessage(pair.clientIn, at, pair.started, m)) {
        if (!pair.started) {
            const std::uint32_t code = m.payload.size() >= 4 ? bigEndian(m.payload.constData()) : 0;
            if (code == kTlsRequest || code == kGssRequest)
                ++pair.oneByteAnswers;
            else if (code != kCancelRequest)
                pair.started = true;
            pair.toServer.add(m.bytes, delay());
            continue;
        }
        QByteArray text;
        if (m.type == 'Q') text = untilNul(m.payload);
        if (m.type == 'P') {
            const QByteArray name = untilNul(m.payload);
            text = untilNul(m.payload, name.size() + 1);
            pair.prepared.insert(name, text);
        }
        if (m.type == 'B') text = pair.prepared.value(untilNul(m.payload, untilNul(m.payload).size() + 1));
        const bool endsFlight = m.type == 'Q' || m.type == 'S';
        if (!pair.toFlightEnd && !text.isEmpty()) {
            std::lock_guard lock(mutex_);
            if (!cutDone_ && !cutStatement_.isEmpty() && begins(text, cutStatement_)) {
                cutDone_ = true;
                if (silence_) {
                    pair.silent = true;
                    pair.clientIn.clear();
                    return;
                }
                pair.moment = cutMoment_;
                if (pair.moment == Moment::BeforeSending) {
                    close(pair);
                    return;
                }
                pair.toFlightEnd = true;
            }
        }
        pair.toServer.add(m.bytes, delay());
        if (endsFlight) ++pair.syncs;
        if (pair.toFlightEnd && endsFlight) {
            // The statement is the server's; nothing more of the client's goes.
            pair.toFlightEnd = false;
            pair.clientQuiet = true;
            if (pair.moment == Moment::AfterSending)
                pair.closeWhenWritten = true;
            else
                pair.closeAtReady = pair.syncs + 1;  // the start-up's answer came first
        }
    }
    pair.clientIn.remove(0, at);
    if (pair.clientQuiet) pair.clientIn.clear();
}

void PgRelay::fromServer(Pair& pair) {
    const bool forwarding = !pair.closeAtReady;
    while (pair.serverReadable && pair.oneByteAnswers > 0 && !pair.serverIn.isEmpty()) {
        --pair.oneByteAnswers;
        if (pair.serverIn[0] != 'N') pair.serverReadable = false;  // encrypted from here on
        pair.toClient.add(pair.serverIn.left(1), delay());
        pair.serverIn.remove(0, 1);
    }
    if (!pair.serverReadable) {
        if (forwarding) pair.toClient.add(std::exchange(pair.serverIn, QByteArray()), delay());
        return;
    }
    if (pair.oneByteAnswers > 0) return;
    qsizetype at = 0;
    Message m;
    while (takeMessage(pair.serverIn, at, true, m)) {
        if (m.type == 'Z') ++pair.readies;
        if (forwarding) pair.toClient.add(m.bytes, delay());
        if (pair.closeAtReady && pair.readies >= pair.closeAtReady) break;
    }
    pair.serverIn.remove(0, at);
}

void PgRelay::close(Pair& pair) {
    if (pair.client >= 0) ::close(pair.client);
    if (pair.server >= 0) ::close(pair.server);
    pair.client = pair.server = -1;
}
