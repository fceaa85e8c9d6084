#include "kit/store/postgres/PgSession.h"

#include <libpq-fe.h>
#include <poll.h>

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
// back, and read back in the same round trip: every clerk's texts in UTF-8, days as ISO texts, a
// bounded wait for another clerk's lock, a transaction left idle ended (a dead clerk's locks go), a
// vanished client noticed, and the announcements of changes (which begin with the text's own
// transaction, so that its success is their check), which a standby neither makes nor hears.
constexpr char kSettings[] =
    "SET client_encoding = 'UTF8'; SET datestyle = 'ISO, YMD'; SET extra_float_digits = 1; "
    "SET lock_timeout = '5s'; SET idle_in_transaction_session_timeout = '10s'; "
    "SET client_connection_check_interval = '2s'; SET tcp_keepalives_idle = %1; SET tcp_keepalives_interval = %2; "
    "SET tcp_keepalives_count = %3; SET tcp_user_timeout = %4; ";
constexpr char kListen[] = "LISTEN kit_changes; ";
constexpr char kTaken[] =
    "SELECT current_setting('client_encoding'), current_setting('DateStyle'), current_setting('lock_timeout'), "
    "current_setting('idle_in_transaction_session_timeout'), pg_backend_pid(), backend_start "
    "FROM pg_stat_activity WHERE pid = pg_backend_pid()";
const QStringList kSettingsTaken{u"UTF8"_s, u"ISO, YMD"_s, u"5s"_s, u"10s"_s};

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
    : uri_(uri), design_(setup.tables), applicationName_(setup.applicationName) {
    take(openSession(uri, applicationName_));
    try {
        setUp();
    } catch (...) {
        PQfinish(std::exchange(connection_, nullptr));
        throw;
    }
    followNews();
    tellWhere();
}

void Session::take(const OpenedSession& opened) {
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
            u"%2: данные можно смотреть и печатать, а изменения не записываются, пока такой сервер не вернётся."_s
                .arg(notWriting_, host_));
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

void Session::setUp() {
    const QByteArray settings = QString::fromLatin1(kSettings)
                                    .arg(Bounds::kKeepaliveIdleSeconds)
                                    .arg(Bounds::kKeepaliveIntervalSeconds)
                                    .arg(Bounds::kKeepaliveCount)
                                    .arg(Bounds::kUserTimeoutMs)
                                    .toUtf8();
    const QByteArray all = settings + (standby_ ? "" : kListen) + kTaken;
    std::vector<Result> results =
        exchange([&](pg_conn* c) { return PQsendQuery(c, all.constData()); }, false, false);
    const Result& taken = results.back();
    QStringList values;
    for (int column = 0; taken.rows() == 1 && column < kSettingsTaken.size(); ++column)
        values.append(taken.text(0, column));
    if (values != kSettingsTaken)
        throw DatabaseError(
            u"Сервер базы данных %1 не принял настройки сеанса: %2"_s.arg(shownAddress(uri_), values.join(u", "_s)),
            Refusal::Engine);
    backend_ = taken.text(0, 4);
    backendStart_ = taken.text(0, 5);
}

void Session::reconnect() {
    OpenedSession opened;
    try {
        opened = openSession(uri_, applicationName_);
    } catch (const DatabaseError& e) {
        if (!lost_) throw;  // the session there stays for what it can do
        throw DatabaseError::refused(Refusal::Lost, lostText() + u". "_s + e.text());
    }
    take(opened);
    commitSent_ = false;
    owed_ = 0;
    lost_ = false;
    try {
        setUp();
    } catch (const DatabaseError& e) {
        markLost();
        throw DatabaseError::refused(Refusal::Lost, lostText() + u". "_s + e.text());
    }
    ++generation_;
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

void Session::markLost() {
    lost_ = true;
    news_.stop();
    PQfinish(std::exchange(connection_, nullptr));
}

QString Session::lostText() const {
    const QString lost = gaveUp_ ? u"ожидание ответа сервера прервано"_s : u"связь с сервером потеряна"_s;
    return beginWrites_ ? lost + u", изменение не записано"_s : lost;
}

void Session::refuseLost() const { throw DatabaseError::refused(Refusal::Lost, lostText()); }

bool Session::serverTransactionOpen() const {
    if (lost_ || commitSent_ || owed_ > 0) return false;
    const PGTransactionStatusType status = PQtransactionStatus(connection_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool Session::inTransaction() const { return !begin_.isEmpty() || lostInTransaction_ || serverTransactionOpen(); }

void Session::ready() {
    // A window painted while the program waits may read: not on a session still waiting.
    if (awaiting_) throw DatabaseError::refusedAs(Refusal::Other, u"сервер ещё не ответил на прежний запрос"_s);
    if (lostInTransaction_) refuseLost();
    takeOwed();
    takeCommitAnswer();
    if (!lost_ && serverTransactionOpen()) return;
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

// While a statement runs the program's watcher and the caller's hook are asked now and then; when
// either says stop, the server is asked to cancel, and the statement fails. A server that does not
// answer that either is given up.
void Session::waitForResult() {
    ServerWait wait;
    std::optional<std::chrono::steady_clock::time_point> cancelled;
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

std::vector<Result> Session::exchange(const Send& send, bool pipeline, bool begins, int answered) {
    awaiting_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{awaiting_};
    gaveUp_ = false;
    const bool inside = begins || inTransaction();
    try {
        if (pipeline && !PQenterPipelineMode(connection_)) markLost();
        const int queries = lost_ ? 0 : send(connection_);
        if (!lost_ && (queries == 0 || (pipeline && !PQpipelineSync(connection_)))) markLost();
        if (!lost_) return collect(pipeline, queries, answered);
    } catch (const DatabaseError&) {
        if (!lost_) throw;
    }
    lostInTransaction_ = inside;
    refuseLost();
}

std::vector<Result> Session::collect(bool pipeline, int queries, int answered) {
    std::vector<Result> results;
    Result failed;
    bool synced = !pipeline;
    for (int ended = 0; !lost_;) {
        waitForResult();
        if (lost_) break;
        PGresult* r = PQgetResult(connection_);
        if (!r) {
            // An empty result ends each query's results; in a pipeline the sync comes after the last.
            if (!pipeline || PQstatus(connection_) != CONNECTION_OK || ++ended > queries) break;
            if (ended == answered && !failed.get()) {
                owed_ = queries - answered;
                return results;
            }
            continue;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            synced = true;
            break;
        }
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_PIPELINE_ABORTED) {
            if (endsSession(r)) {
                PQclear(r);
                markLost();
            } else if (!failed.get()) {
                failed = Result(r);
            } else {
                PQclear(r);
            }
        } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
            results.emplace_back(r);
        } else {
            // A copy, or anything else the program never asks for: the session is past knowing.
            PQclear(r);
            markLost();
        }
    }
    // A pipeline that ends without its sync, or a connection gone, is a lost session: never a wait
    // for results that do not come.
    if (!lost_ && (!synced || PQstatus(connection_) != CONNECTION_OK)) markLost();
    if (lost_) refuseLost();
    if (pipeline) PQexitPipelineMode(connection_);
    news_.takeRead();
    if (failed.get()) throw refusal(design_, connection_, failed.get(), beginWrites_);
    return results;
}

// What is owed comes after the answers the caller waited for, and the session's own transaction
// ended with it; one that failed there is rolled back.
void Session::takeOwed() {
    const int owed = std::exchange(owed_, 0);
    if (owed == 0 || lost_) return;
    std::optional<DatabaseError> failed;
    {
        awaiting_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{awaiting_};
        try {
            collect(true, owed);
        } catch (const DatabaseError& e) {
            if (lost_) throw;
            failed = e;
        }
    }
    if (!failed) return;
    rollback();
    throw *failed;
}

std::vector<Result> Session::awaitFirst(const Send& send, int answered) {
    ready();
    return exchange(send, true, false, answered);
}

void Session::takeCommitAnswer() {
    if (!std::exchange(commitSent_, false) || lost_) return;
    // A read's commit fails only with the session, which the next statement then finds lost.
    try {
        exchange([](pg_conn*) { return 1; }, false, false);
    } catch (const DatabaseError&) {
        lostInTransaction_ = false;
    }
}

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
    takeCommitAnswer();
    commitSent_ = PQsendQuery(connection_, "COMMIT");
    if (!commitSent_) markLost();
}

void Session::rollback() {
    if (dropUnsentBegin()) return;
    const bool wasLost = std::exchange(lostInTransaction_, false);
    if (!wasLost && serverTransactionOpen()) {
        try {
            simple("ROLLBACK");
        } catch (const DatabaseError&) {
            // The session is gone, and its transaction with it.
            lostInTransaction_ = false;
        }
    }
    beginWrites_ = false;
    transaction_.clear();
}

void Session::commitWrite() {
    if (dropUnsentBegin()) return;
    Unsettled sent{transaction_, backend_, backendStart_};
    std::vector<Result> done;
    try {
        done = simple("COMMIT");
    } catch (const DatabaseError&) {
        lostInTransaction_ = false;
        beginWrites_ = false;
        if (!lost_ || sent.transaction.isEmpty()) throw;
        unsettled_ = std::move(sent);
        if (!settleLostCommit())
            throw DatabaseError::refused(Refusal::Lost, u"связь с сервером потеряна, изменение не записано"_s);
        remarks::add(u"Связь с сервером прервалась, когда изменение было отправлено; сервер его записал."_s);
        return;
    }
    beginWrites_ = false;
    transaction_.clear();
    // A transaction that failed is rolled back by its commit, which says so.
    if (!done.empty() && QByteArray(PQcmdStatus(done.back().get())) == "ROLLBACK")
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

Result Session::await(const Send& send, std::vector<Result>* all) {
    ready();
    const QByteArray begin = std::exchange(begin_, QByteArray());
    int own = 0;
    std::vector<Result> results = exchange(
        [&](pg_conn* c) {
            if (!begin.isEmpty()) {
                own += PQsendQueryParams(c, begin.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
                if (beginWrites_)
                    own +=
                        PQsendQueryParams(c, "SELECT pg_current_xact_id()", 0, nullptr, nullptr, nullptr, nullptr, 0);
                if (own != (beginWrites_ ? 2 : 1)) return 0;
            }
            const int theirs = send(c);
            return theirs == 0 ? 0 : own + theirs;
        },
        true, !begin.isEmpty());
    return takeOwn(results, begin, all);
}

std::vector<Result> Session::simple(const QByteArray& sql) {
    ready();
    const QByteArray begin = std::exchange(begin_, QByteArray());
    QByteArray text = sql;
    if (!begin.isEmpty()) text = begin + (beginWrites_ ? "; SELECT pg_current_xact_id(); " : "; ") + sql;
    std::vector<Result> results =
        exchange([&](pg_conn* c) { return PQsendQuery(c, text.constData()); }, false, !begin.isEmpty());
    std::vector<Result> theirs;
    takeOwn(results, begin, &theirs);
    return theirs;
}

Result Session::takeOwn(std::vector<Result>& results, const QByteArray& begin, std::vector<Result>* theirs) {
    std::size_t own = 0;
    if (!begin.isEmpty()) {
        own = beginWrites_ ? 2 : 1;
        if (beginWrites_ && results.size() > 1 && results[1].rows() == 1) transaction_ = results[1].text(0, 0);
    }
    Result last;
    for (std::size_t i = own; i < results.size(); ++i) {
        if (theirs)
            theirs->push_back(std::move(results[i]));
        else
            last = std::move(results[i]);
    }
    return last;
}

Result Session::run(const QString& sql) {
    std::vector<Result> results = simple(sql.toUtf8());
    return results.empty() ? Result() : std::move(results.back());
}

std::vector<Result> Session::runAll(const QString& sql) { return simple(sql.toUtf8()); }

Result Session::run(const QByteArray& sql, const QList<QByteArray>& values) {
    QList<const char*> pointers;
    for (const QByteArray& v : values) pointers.append(v.isNull() ? nullptr : v.constData());
    return await([&](pg_conn* c) {
        return PQsendQueryParams(c, sql.constData(), int(pointers.size()), nullptr, pointers.constData(), nullptr,
                                 nullptr, 0);
    });
}

void Session::readIdle() {
    if (lost_) return;
    if (!awaiting_) takeCommitAnswer();
    if (lost_) return;
    if (!PQconsumeInput(connection_) || PQstatus(connection_) != CONNECTION_OK) return news_.stop();
    news_.takeRead();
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
