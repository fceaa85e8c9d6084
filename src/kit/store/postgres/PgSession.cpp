#include "kit/store/postgres/PgSession.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <thread>

#include "kit/store/DatabaseError.h"
#include "kit/store/Remarks.h"
#include "kit/store/ServerWait.h"
#include "kit/store/SqlText.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/postgres/PgConnect.h"
#include "kit/store/postgres/PgErrors.h"
#include "kit/store/postgres/PgSchema.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kit::postgres {

namespace {

// How long a statement the clerk gave up waiting for may take to end once the server was asked to
// cancel it, before the session is given up instead.
constexpr auto kCancelGrace = 2s;
// How long a commit whose answer was lost is asked after, on new sessions, before the clerk is told
// that it is not known yet: a server restarting is back within it.
constexpr auto kSettleTime = 8s;
// A session's settings, made outside any transaction of the clerk's so that no rollback takes them
// back, and read back: every clerk's texts in UTF-8, days as ISO texts, a bounded wait for another
// clerk's lock, a transaction left idle ended (a dead clerk's locks go), a vanished client noticed,
// and the announcements of changes, which a standby neither makes nor hears. They go first in the
// session's first flight, each on its own, so that the server has made them before it reads
// anything else of the session's.
QStringList settings(bool listens) {
    QStringList all{u"SET client_encoding = 'UTF8'"_s,
                    u"SET datestyle = 'ISO, YMD'"_s,
                    u"SET extra_float_digits = 1"_s,
                    u"SET lock_timeout = '5s'"_s,
                    u"SET idle_in_transaction_session_timeout = '10s'"_s,
                    u"SET client_connection_check_interval = '2s'"_s,
                    u"SET tcp_keepalives_idle = %1"_s.arg(Bounds::kKeepaliveIdleSeconds),
                    u"SET tcp_keepalives_interval = %1"_s.arg(Bounds::kKeepaliveIntervalSeconds),
                    u"SET tcp_keepalives_count = %1"_s.arg(Bounds::kKeepaliveCount),
                    u"SET tcp_user_timeout = %1"_s.arg(Bounds::kUserTimeoutMs)};
    if (listens) all.append(u"LISTEN kit_changes"_s);
    return all;
}
constexpr char kSettingsRead[] =
    "SELECT current_setting('client_encoding'), current_setting('DateStyle'), current_setting('lock_timeout'), "
    "current_setting('idle_in_transaction_session_timeout'), pg_backend_pid(), backend_start "
    "FROM pg_stat_activity WHERE pid = pg_backend_pid()";
const QStringList kSettingsTaken{u"UTF8"_s, u"ISO, YMD"_s, u"5s"_s, u"10s"_s};

int sendText(pg_conn* c, const QByteArray& sql) {
    return PQsendQueryParams(c, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
}

// What the program writes in one go leaves the machine as one packet: a network that counts
// packets sees one flight, as the server does.
void cork(pg_conn* c, bool on) {
    const int value = on ? 1 : 0;
    ::setsockopt(PQsocket(c), IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

// The session ends with this error: the server said goodbye.
bool endsSession(const pg_result* result) {
    const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED);
    return severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0);
}

// Where the clerk was last told the sessions of each address are, so that it is said once for all.
QHash<QString, QString>& toldWhere() {
    static QHash<QString, QString> told;
    return told;
}

}  // namespace

Result::~Result() { PQclear(result_); }

Result& Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

int Result::rows() const { return result_ ? PQntuples(result_) : 0; }

QString Result::text(int row, int column) const { return QString::fromUtf8(PQgetvalue(result_, row, column)); }

bool Result::isNull(int row, int column) const { return PQgetisnull(result_, row, column); }

Session::Session(const QString& uri, const EngineSetup& setup)
    : uri_(uri), design_(setup.tables), applicationName_(setup.applicationName), soon_(std::make_unique<QObject>()) {
    moveTo(openSession(uri, applicationName_));
    if (!PQenterPipelineMode(connection_)) {
        PQfinish(std::exchange(connection_, nullptr));
        throw DatabaseError::refused(Refusal::Lost, lostText());
    }
    setUp();
    followNews();
    tellWhere();
}

void Session::moveTo(const OpenedSession& opened) {
    news_.stop();
    PQfinish(std::exchange(connection_, opened.connection));
    standby_ = opened.standby;
    notWriting_ = opened.notWriting;
    host_ = hostOf(connection_);
}

// A program that starts on a standby is told so; a program whose sessions go on another host, once.
void Session::tellWhere() const {
    const QString where = (standby_ ? u"standby "_s : u"primary "_s) + host_;
    QString& told = toldWhere()[uri_];
    if (told == where) return;
    const bool before = !told.isEmpty(), wasStandby = told.startsWith(u"standby"_s);
    told = where;
    if (standby_)
        remarks::add(
            u"Сервер базы данных, принимающий изменения, недоступен (%1). Программа работает с резервным сервером "
            u"%2: данные можно смотреть и печатать, а изменения не записываются, пока такой сервер не вернётся."_s.arg(
                notWriting_, host_));
    else if (wasStandby)
        remarks::add(u"Сервер базы данных %1 принимает изменения: программа снова их записывает."_s.arg(host_));
    else if (before)
        remarks::add(u"Прежний сервер базы данных недоступен; программа продолжает работу с сервером %1."_s.arg(host_));
}

// A standby announces nothing, its news left as missed: what it replays may hold any clerk's commit.
void Session::followNews() {
    if (!standby_) news_.follow(connection_);
}

bool Session::promoted() const {
    return standby_ && !lost_ && qstrcmp(PQparameterStatus(connection_, "in_hot_standby"), "off") == 0;
}

void Session::refuseOnStandby() const {
    throw DatabaseError::refusedAs(
        Refusal::ReadOnly,
        u"изменение не записано: сервер базы данных %1 резервный и только читает, а сервер, принимающий "
        u"изменения, недоступен (%2)"_s.arg(host_, notWriting_));
}

Session::~Session() {
    news_.stop();
    PQfinish(connection_);
}

QString Session::parameter(const char* name) const { return QString::fromUtf8(PQparameterStatus(connection_, name)); }

QString Session::user() const { return QString::fromUtf8(PQuser(connection_)); }

// The settings go ahead of everything queued, and the session's process is read with them; should
// the server not have taken them, the session is not used.
void Session::setUp() {
    std::deque<Unit> waiting = std::exchange(queued_, {});
    for (const QString& setting : settings(!standby_)) {
        const QByteArray sql = setting.toUtf8();
        queueOwn([sql](pg_conn* c) { return sendText(c, sql); },
                 [this, setting](Pending& made) {
                     if (made.refusal && !setUpRefused_)
                         setUpRefused_ =
                             DatabaseError(u"Сервер базы данных %1 не принял настройки сеанса: %2 (%3)"_s.arg(
                                               shownAddress(uri_), setting, made.refusal->detail()),
                                           Refusal::Engine);
                 });
    }
    queueOwn([](pg_conn* c) { return sendText(c, kSettingsRead); },
             [this](Pending& read) {
                 QStringList values;
                 const bool one = !read.refusal && !read.results.empty() && read.results.back().rows() == 1;
                 for (int column = 0; one && column < kSettingsTaken.size(); ++column)
                     values.append(read.results.back().text(0, column));
                 if (values != kSettingsTaken) {
                     if (!setUpRefused_)
                         setUpRefused_ = DatabaseError(u"Сервер базы данных %1 не принял настройки сеанса: %2"_s.arg(
                                                           shownAddress(uri_), values.join(u", "_s)),
                                                       Refusal::Engine);
                     return;
                 }
                 backend_ = read.results.back().text(0, 4);
                 backendStart_ = read.results.back().text(0, 5);
             });
    for (Unit& u : waiting) queued_.push_back(std::move(u));
}

void Session::reconnect() {
    OpenedSession opened;
    try {
        opened = openSession(uri_, applicationName_);
    } catch (const DatabaseError& e) {
        if (!lost_) throw;  // the session there stays for what it can do
        throw DatabaseError::refused(Refusal::Lost, lostText() + u". "_s + e.text());
    }
    // Its answers come on no other session, nor do its sent units' failures.
    if (!lost_) takeSent(false);
    moveTo(opened);
    lost_ = false;
    if (!PQenterPipelineMode(connection_)) {
        markLost();
        refuseLost();
    }
    ++generation_;
    prepared_.clear();
    setUp();
    followNews();
    tellWhere();
}

bool Session::endedWhileIdle() {
    if (PQstatus(connection_) != CONNECTION_OK) return true;  // the news found it broken
    for (;;) {
        pollfd socket{PQsocket(connection_), POLLIN, 0};
        if (::poll(&socket, 1, 0) <= 0) return false;
        if (!PQconsumeInput(connection_) || PQstatus(connection_) != CONNECTION_OK) return true;
    }
}

// Whatever was on its way goes with the connection.
void Session::markLost() {
    lost_ = true;
    news_.stop();
    PQfinish(std::exchange(connection_, nullptr));
    if (transactionOpen_) lostInTransaction_ = true;
    transactionOpen_ = false;
    failOutstanding();
}

void Session::failOutstanding() {
    const DatabaseError lost = DatabaseError::refused(Refusal::Lost, lostText());
    for (std::deque<Unit>* units : {&sent_, &queued_}) {
        for (Unit& u : *units) {
            if (!u.pending) continue;
            u.pending->refusal = lost;
            u.pending->answered = true;
        }
        units->clear();
    }
}

void Session::takeSent(bool onlyCome) {
    awaiting_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{awaiting_};
    ServerWait wait;
    std::optional<std::chrono::steady_clock::time_point> cancelled;
    while (!sent_.empty() && !lost_ && !(onlyCome && PQisBusy(connection_))) answerNext(wait, cancelled);
}

QString Session::lostText() const {
    const QString lost = gaveUp_ ? u"ожидание ответа сервера прервано"_s : u"связь с сервером потеряна"_s;
    return beginWrites_ ? lost + u", изменение не записано"_s : lost;
}

void Session::refuseLost() const { throw DatabaseError::refused(Refusal::Lost, lostText()); }

bool Session::inTransaction() const { return !begin_.isEmpty() || transactionOpen_ || lostInTransaction_; }

void Session::ready() {
    // A window painted while the program waits may read: not on a session still waiting.
    if (awaiting_) throw DatabaseError::refusedAs(Refusal::Other, u"сервер ещё не ответил на прежний запрос"_s);
    if (lostInTransaction_) refuseLost();
    if (!lost_ && transactionOpen_) return;
    if (!lost_ && endedWhileIdle()) markLost();
    if (lost_) {
        reconnect();
    } else if (writeBegins() && standby_) {
        try {
            reconnect();
        } catch (const DatabaseError&) {
            refuseOnStandby();
        }
    } else if (promoted()) {
        // Made whole on the new primary, which announces changes; until then the session reads on.
        try {
            reconnect();
        } catch (const DatabaseError&) {
        }
    }
    if (!settling_) settleOnReconnect();
    if (writeBegins() && standby_) refuseOnStandby();
}

// While the answers are awaited the program's watcher and the caller's hook are asked now and then;
// when either says stop, the server is asked to cancel, and the statement fails. A server that does
// not answer that either is given up.
void Session::waitForResult(ServerWait& wait, std::optional<std::chrono::steady_clock::time_point>& cancelled) {
    while (PQisBusy(connection_)) {
        pollfd socket{PQsocket(connection_), POLLIN, 0};
        ::poll(&socket, 1, 20);
        if (!PQconsumeInput(connection_)) return;
        if (!cancelled && !(wait.stillWaiting() && (!keepGoing_ || keepGoing_()))) {
            cancelled = std::chrono::steady_clock::now();
            gaveUp_ = true;
            cancel();
        }
        if (cancelled && std::chrono::steady_clock::now() - *cancelled > kCancelGrace) return markLost();
    }
}

// Asked on a thread of its own: a server that does not answer must not hold the window.
void Session::cancel() {
    PGcancel* request = PQgetCancel(connection_);
    if (!request) return;
    std::thread([request] {
        char error[256];
        PQcancel(request, error, sizeof error);
        PQfreeCancel(request);
    }).detach();
}

// --- flights ---------------------------------------------------------------------------------

void Session::queueOwn(Send send, std::function<void(Pending&)> own) {
    queued_.push_back({std::move(send), std::make_shared<Pending>(), std::move(own), {}});
}

// A write asks for its transaction's identifier with its begin.
void Session::queueBegin() {
    const QByteArray begin = std::exchange(begin_, QByteArray());
    transactionOpen_ = true;
    queueOwn([begin](pg_conn* c) { return sendText(c, begin); });
    if (!beginWrites_) return;
    queueOwn([](pg_conn* c) { return sendText(c, "SELECT pg_current_xact_id()"); },
             [this](Pending& asked) {
                 if (!asked.refusal && !asked.results.empty() && asked.results.back().rows() == 1)
                     transaction_ = asked.results.back().text(0, 0);
             });
}

std::shared_ptr<Session::Pending> Session::queue(Send send) {
    ready();
    if (!begin_.isEmpty()) queueBegin();
    auto pending = std::make_shared<Pending>();
    queued_.push_back({std::move(send), pending, {}, {}});
    return pending;
}

// The statement given up is deallocated ahead of the one taking its place, in the same flight, so
// that the server never holds more than are kept.
std::pair<QByteArray, bool> Session::preparedName(pg_conn* c, const QByteArray& sql) {
    if (auto it = prepared_.find(sql); it != prepared_.end()) {
        it->used = ++uses_;
        return {it->name, false};
    }
    if (prepared_.size() >= kPreparedKept) {
        auto oldest = prepared_.begin();
        for (auto it = prepared_.begin(); it != prepared_.end(); ++it)
            if (it->used < oldest->used) oldest = it;
        const QByteArray deallocate = "DEALLOCATE " + oldest->name;
        prepared_.erase(oldest);
        sent_.push_back({{}, std::make_shared<Pending>(), {}, {}});
        if (!sendText(c, deallocate) || !PQpipelineSync(c)) return {};
    }
    const QByteArray name = nextName().toUtf8();
    prepared_.insert(sql, {name, ++uses_});
    return {name, true};
}

// The name is taken as the flight goes, so that a statement queued before its session was made
// again is prepared on the new one.
std::shared_ptr<Session::Pending> Session::queueStatement(const QByteArray& sql, const QList<QByteArray>& values) {
    auto pending = queue([this, sql, values](pg_conn* c) {
        const auto [name, parse] = preparedName(c, sql);
        if (name.isEmpty()) return 0;
        if (parse) preparing_ = name;
        QList<const char*> pointers;
        for (const QByteArray& v : values) pointers.append(v.isNull() ? nullptr : v.constData());
        const int prepared = parse ? PQsendPrepare(c, name.constData(), sql.constData(), 0, nullptr) : 0;
        if (parse && !prepared) return 0;
        const int ran =
            PQsendQueryPrepared(c, name.constData(), int(pointers.size()), pointers.constData(), nullptr, nullptr, 0);
        return ran ? prepared + ran : 0;
    });
    return pending;
}

void Session::go() {
    if (queued_.empty() || lost_) return;
    cork(connection_, true);
    while (!queued_.empty() && !lost_) {
        // What a unit sends ahead of itself (a deallocation) is answered ahead of it.
        Unit unit = std::move(queued_.front());
        queued_.pop_front();
        const bool sent = unit.send(connection_) != 0;
        unit.prepares = std::exchange(preparing_, QByteArray());
        sent_.push_back(std::move(unit));
        if (!sent || !PQpipelineSync(connection_)) markLost();
    }
    if (!lost_) cork(connection_, false);
}

void Session::goSoon() {
    if (!QCoreApplication::instance()) return go();
    QTimer::singleShot(0, soon_.get(), [this] {
        if (!awaiting_) go();
    });
}

void Session::answerNext(ServerWait& wait, std::optional<std::chrono::steady_clock::time_point>& cancelled) {
    std::vector<Result> results;
    Result failed;
    for (;;) {
        waitForResult(wait, cancelled);
        if (lost_) return;
        PGresult* r = PQgetResult(connection_);
        if (!r) {
            // An empty result ends each query's results; the sync comes after the last.
            if (PQstatus(connection_) != CONNECTION_OK) return markLost();
            Unit& unit = sent_.front();
            if (++unit.ended == unit.early && !failed.get() && !unit.owed) {
                Pending& early = *unit.pending;
                early.results = std::move(results);
                early.answered = true;
                unit.pending = std::make_shared<Pending>();
                unit.owed = true;
                return;
            }
            continue;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_PIPELINE_ABORTED) {
            if (endsSession(r)) {
                PQclear(r);
                return markLost();
            }
            if (!failed.get())
                failed = Result(r);
            else
                PQclear(r);
        } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
            results.emplace_back(r);
        } else {
            // A copy, or anything else the program never asks for: the session is past knowing.
            PQclear(r);
            return markLost();
        }
    }
    Unit done = std::move(sent_.front());
    sent_.pop_front();
    // A preparation that failed left no statement under its name.
    if (failed.get() && !done.prepares.isEmpty() && results.empty())
        prepared_.removeIf([&](const auto& entry) { return entry.value().name == done.prepares; });
    Pending& pending = *done.pending;
    pending.results = std::move(results);
    if (failed.get()) pending.refusal = refusal(design_, connection_, failed.get(), beginWrites_);
    // What was owed ended its own transaction; one that failed there is rolled back.
    if (done.owed && pending.refusal && !owedRefusal_) {
        owedRefusal_ = pending.refusal;
        queueOwn([](pg_conn* c) { return sendText(c, "ROLLBACK"); });
    }
    pending.answered = true;
    news_.takeRead();
    if (done.own) done.own(pending);
}

std::vector<Result> Session::take(Pending& pending) {
    if (!pending.answered) {
        if (awaiting_) throw DatabaseError::refusedAs(Refusal::Other, u"сервер ещё не ответил на прежний запрос"_s);
        awaiting_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{awaiting_};
        gaveUp_ = false;
        ServerWait wait;
        std::optional<std::chrono::steady_clock::time_point> cancelled;
        go();
        while (!pending.answered && !sent_.empty() && !lost_) answerNext(wait, cancelled);
        if (!pending.answered) {
            pending.refusal = DatabaseError::refused(Refusal::Lost, lostText());
            pending.answered = true;
        }
    }
    if (setUpRefused_) {
        const DatabaseError refused = *std::exchange(setUpRefused_, std::nullopt);
        markLost();
        throw refused;
    }
    if (owedRefusal_) throw *std::exchange(owedRefusal_, std::nullopt);
    if (pending.refusal) throw *pending.refusal;
    return std::move(pending.results);
}

std::vector<Result> Session::awaitFirst(const Send& send, int answered) {
    std::shared_ptr<Pending> pending = queue(send);
    queued_.back().early = answered;
    return take(*pending);
}

Result Session::await(const Send& send, std::vector<Result>* all) {
    std::shared_ptr<Pending> pending = queue(send);
    std::vector<Result> results = take(*pending);
    if (all) {
        *all = std::move(results);
        return {};
    }
    return results.empty() ? Result() : std::move(results.back());
}

// --- transactions ----------------------------------------------------------------------------

void Session::beginWithNext(const QByteArray& begin, bool writes) {
    ++transactions_;
    begin_ = begin;
    beginWrites_ = writes;
    transaction_.clear();
}

bool Session::dropUnsentBegin() {
    if (begin_.isEmpty()) return false;
    begin_.clear();
    beginWrites_ = false;
    return true;
}

// A transaction whose begin was not sent yet has nothing to commit; one lost with its session has
// nothing to keep: it only read.
void Session::commitUnawaited() {
    if (dropUnsentBegin() || std::exchange(lostInTransaction_, false) || lost_) return;
    transactionOpen_ = false;
    queueOwn([](pg_conn* c) { return sendText(c, "COMMIT"); });
    goSoon();
}

void Session::rollback() {
    if (dropUnsentBegin()) return;
    const bool wasLost = std::exchange(lostInTransaction_, false);
    if (!wasLost && transactionOpen_ && !lost_) {
        try {
            auto rolledBack = std::make_shared<Pending>();
            queued_.push_back({[](pg_conn* c) { return sendText(c, "ROLLBACK"); }, rolledBack, {}, {}});
            transactionOpen_ = false;
            take(*rolledBack);
        } catch (const DatabaseError&) {
            // The session is gone, and its transaction with it.
            lostInTransaction_ = false;
        }
    }
    transactionOpen_ = false;
    beginWrites_ = false;
    transaction_.clear();
}

void Session::commitWrite() {
    if (dropUnsentBegin()) return;
    Result done;
    std::shared_ptr<Pending> committed;
    try {
        if (lostInTransaction_) refuseLost();
        committed = std::make_shared<Pending>();
        queued_.push_back({[](pg_conn* c) { return sendText(c, "COMMIT"); }, committed, {}, {}});
        transactionOpen_ = false;
        std::vector<Result> results = take(*committed);
        if (!results.empty()) done = std::move(results.back());
    } catch (const DatabaseError&) {
        lostInTransaction_ = false;
        const Unsettled sent{transaction_, backend_, backendStart_};
        beginWrites_ = false;
        if (!lost_ || sent.transaction.isEmpty()) throw;
        unsettled_ = sent;
        if (!settleLostCommit())
            throw DatabaseError::refused(Refusal::Lost, u"связь с сервером потеряна, изменение не записано"_s);
        remarks::add(u"Связь с сервером прервалась, когда изменение было отправлено; сервер его записал."_s);
        return;
    }
    beginWrites_ = false;
    transaction_.clear();
    // A transaction that failed is rolled back by its commit, which says so.
    if (done.get() && QByteArray(PQcmdStatus(done.get())) == "ROLLBACK")
        throw DatabaseError::refused(Refusal::Engine, u"изменение не записано"_s);
}

// New sessions are made until one can tell, or the time is up; the clerk may give up waiting.
bool Session::settleLostCommit() {
    ServerWait wait;
    for (;;) {
        try {
            if (lost_) reconnect();
            if (const std::optional<bool> written = settle(*unsettled_)) {
                unsettled_.reset();
                return *written;
            }
        } catch (const DatabaseError&) {
        }
        const auto pause = wait.waited() + 200ms;
        while (wait.waited() < pause && wait.waited() < kSettleTime && wait.stillWaiting())
            std::this_thread::sleep_for(20ms);
        if (wait.waited() >= kSettleTime || !wait.stillWaiting())
            throw DatabaseError::refused(
                Refusal::Lost,
                u"связь с сервером потеряна; записано ли изменение, станет известно, когда связь восстановится"_s);
    }
}

// The session that was to answer may still hold the transaction, waiting for the commit that never
// reached it: it is ended first, so that the transaction's fate is final when asked. A transaction
// that committed left its row in the record of commits, under its own identifier and its session's
// process: an identifier alone could be another's, as a server that crashed gives out again those
// its log never held, to sessions whose processes are new.
std::optional<bool> Session::settle(const Unsettled& lost) {
    settling_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{settling_};
    std::vector<Result> answers;
    const QByteArray end =
        "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE pid = $1 AND backend_start = $2";
    const QByteArray fate =
        "SELECT EXISTS (SELECT 1 FROM " + sql::quoted(kCommits).toUtf8() + " WHERE xact = $2::xid8 AND backend = $1)";
    const QByteArray backend = lost.backend.toUtf8(), start = lost.backendStart.toUtf8(),
                     xid = lost.transaction.toUtf8();
    const char* endValues[] = {backend.constData(), start.constData()};
    const char* fateValues[] = {backend.constData(), xid.constData()};
    await(
        [&](pg_conn* c) {
            return PQsendQueryParams(c, end.constData(), 2, nullptr, endValues, nullptr, nullptr, 0) &&
                           PQsendQueryParams(c, fate.constData(), 2, nullptr, fateValues, nullptr, nullptr, 0)
                       ? 2
                       : 0;
        },
        &answers);
    if (answers.size() != 2 || answers[1].rows() != 1) return std::nullopt;
    const bool ended = answers[0].rows() == 0 || answers[0].text(0, 0) == u"t"_s;
    if (!ended) return std::nullopt;  // still there: its commit may yet come
    const bool written = answers[1].text(0, 0) == u"t"_s;
    // A standby may not have replayed yet what it has; what it shows written, it keeps.
    if (!written && qstrcmp(PQparameterStatus(connection_, "in_hot_standby"), "on") == 0) return std::nullopt;
    return written;
}

// A commit still unsettled when a new session is made: what became of it is said first, and the
// action waits no more. A write that follows a commit found written is not made: it may be the
// clerk's same change once more.
void Session::settleOnReconnect() {
    if (!unsettled_) return;
    const Unsettled lost = std::exchange(unsettled_, std::nullopt).value();
    std::optional<bool> written;
    try {
        written = settle(lost);
    } catch (const DatabaseError&) {
    }
    const QString change = u"изменение, отправленное до того, как связь с сервером прервалась, "_s;
    if (!written && standby_ && !lost_) {
        unsettled_ = lost;  // asked again, of the server that takes writes once it is there
        return;
    }
    if (!written) {
        remarks::add(
            u"Изменение, отправленное до того, как связь с сервером прервалась, могло быть записано: "
            u"проверьте запись."_s);
    } else if (!*written) {
        remarks::add(u"Изменение, отправленное до того, как связь с сервером прервалась, не записано."_s);
    } else if (!(beginWrites_ && !begin_.isEmpty())) {
        remarks::add(u"Изменение, отправленное до того, как связь с сервером прервалась, записано."_s);
    } else {
        throw DatabaseError::refused(Refusal::Lost, change + u"записано; это изменение не сделано"_s);
    }
}

Result Session::run(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    return await([&](pg_conn* c) { return sendText(c, text); });
}

std::vector<Result> Session::runAll(const QStringList& statements) { return takeAll(queueAll(statements)); }

Session::Queued Session::queueAll(const QStringList& statements) {
    Queued pending;
    for (const QString& sql : statements) {
        const QByteArray text = sql.toUtf8();
        pending.push_back(queue([text](pg_conn* c) { return sendText(c, text); }));
    }
    return pending;
}

std::vector<Result> Session::takeAll(const Queued& pending) {
    std::vector<Result> results;
    for (const auto& p : pending) {
        std::vector<Result> r = take(*p);
        results.push_back(r.empty() ? Result() : std::move(r.back()));
    }
    return results;
}

Result Session::run(const QByteArray& sql, const QList<QByteArray>& values) {
    QList<const char*> pointers;
    for (const QByteArray& v : values) pointers.append(v.isNull() ? nullptr : v.constData());
    return await([&](pg_conn* c) {
        return PQsendQueryParams(c, sql.constData(), int(pointers.size()), nullptr, pointers.constData(), nullptr,
                                 nullptr, 0);
    });
}

// What waits to go unawaited (a read's commit) goes now: the server delivers announcements only
// outside a transaction. Answers are taken as they come, without waiting for more, and the
// announcements behind them read.
void Session::readIdle() {
    if (lost_) return;
    if (!awaiting_) go();
    if (lost_) return;
    if (!PQconsumeInput(connection_) || PQstatus(connection_) != CONNECTION_OK) return news_.stop();
    if (!awaiting_ && !sent_.empty() && !PQisBusy(connection_)) takeSent(true);
    if (!lost_) news_.takeRead();
}

unsigned Session::baseType(unsigned oid) {
    constexpr unsigned kFirstMadeByServer = 10000;  // the catalog's own types are numbered below
    return oid < kFirstMadeByServer ? oid : type(oid).base;
}

const Session::Type& Session::type(unsigned oid) {
    if (auto it = types_.constFind(oid); it != types_.constEnd()) return *it;
    const Result r = run(QByteArray("SELECT typname, CASE typtype WHEN 'd' THEN typbasetype ELSE oid END "
                                    "FROM pg_type WHERE oid = $1"),
                         {QByteArray::number(oid)});
    return *types_.insert(oid, r.rows() ? Type{r.text(0, 0), r.text(0, 1).toUInt()} : Type{QString(), oid});
}

}  // namespace kit::postgres
