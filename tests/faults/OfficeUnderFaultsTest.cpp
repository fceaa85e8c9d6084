// Sixteen clerks post at once through the relay while the network and the server fail under them:
// connections cut, cut at a statement before or after the server's answer, the server restarted
// and another session crashed. Afterwards every change the program acknowledged is stored exactly
// once, none it said was not written is stored, and no raise of the shared count is lost.

#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "PgRelay.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "support/PgServer.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Moment = PgRelay::Moment;

namespace {

constexpr int kClerks = 16;
constexpr int kSeconds = 20;

// What the clerks were told, by kind of change: the keys acknowledged and those whose fate was left
// unknown, and what was refused for a reason that means a change was posted twice.
struct Told {
    QHash<QString, QSet<qint64>> written, unknown;
    QStringList twice;
    int lines = 0;
    bool allDone = true;
};

void read(const QString& path, Told& told) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        told.allDone = false;
        return;
    }
    static const QRegularExpression line(u"^(ok|unknown|duplicate) (\\w+) (\\d+)"_s);
    bool done = false;
    for (const QByteArray& bytes : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(bytes);
        ++told.lines;
        done = done || text == u"done"_s;
        const auto m = line.match(text);
        if (!m.hasMatch()) continue;
        const qint64 key = m.captured(3).toLongLong();
        if (m.captured(1) == u"ok"_s) told.written[m.captured(2)].insert(key);
        if (m.captured(1) == u"unknown"_s) told.unknown[m.captured(2)].insert(key);
        if (m.captured(1) == u"duplicate"_s) told.twice.append(text);
    }
    told.allDone = told.allDone && done;
}

QSet<qint64> keysIn(TempStore& store, const QString& sql) {
    QSet<qint64> keys;
    for (const QVariantList& row : store.rows(sql, 1)) keys.insert(row.first().toLongLong());
    return keys;
}

// Every stored key of the clerks' was acknowledged, or left unknown; every acknowledged one is stored.
void expectStoredAsTold(const QSet<qint64>& stored, const Told& told, const QString& kind) {
    const QSet<qint64> written = told.written.value(kind), unknown = told.unknown.value(kind);
    QList<qint64> lost, wronglyRefused;
    for (qint64 key : written)
        if (!stored.contains(key)) lost.append(key);
    for (qint64 key : stored)
        if (!written.contains(key) && !unknown.contains(key)) wronglyRefused.append(key);
    EXPECT_TRUE(lost.isEmpty()) << kind.toStdString() << ": acknowledged, not stored: " << lost.size() << " ("
                                << (lost.isEmpty() ? 0 : lost.first()) << ")";
    EXPECT_TRUE(wronglyRefused.isEmpty())
        << kind.toStdString() << ": stored, told not written: " << wronglyRefused.size();
    EXPECT_GT(written.size(), 0) << kind.toStdString() << ": nothing was written";
}

TEST(OfficeUnderFaults, EveryAcknowledgedChangeIsStoredOnceAndNoneToldUnwrittenIs) {
    TempStore store(TempStore::Content::Demo, true);
    PgServer& server = PgServer::instance();
    PgRelay relay(server.cluster().socketPath());
    kit::aliases::define(data::kAlias, relay.uri(PgServer::databaseOf(store.location()), PgServer::kClerk));
    const QString firstStock = u"SELECT \"SKol-vo\" FROM Sklad ORDER BY SID, StID LIMIT 1"_s;
    const double countBefore = store.scalar(firstStock).toDouble();
    store.closeConnection();

    QTemporaryDir logs;
    std::vector<std::unique_ptr<QProcess>> clerks;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TARVELO_ENGINE_CONFIG"_s, store.configPath());
    for (int n = 1; n <= kClerks; ++n) {
        auto clerk = std::make_unique<QProcess>();
        clerk->setProcessEnvironment(environment);
        clerk->setStandardOutputFile(logs.filePath(QString::number(n)));
        clerk->setStandardErrorFile(logs.filePath(u"%1.err"_s.arg(n)));
        clerk->start(QStringLiteral(OFFICE_CLERK), {QString::number(n), QString::number(kSeconds)});
        ASSERT_TRUE(clerk->waitForStarted()) << clerk->errorString().toStdString();
        clerks.push_back(std::move(clerk));
    }

    // A clerk's server process, killed: the server ends every session and recovers.
    const auto crashASession = [&] {
        const auto pids = server.exec(store.location(),
                                      u"SELECT pid FROM pg_stat_activity WHERE datname = "
                                      u"current_database() AND pid <> pg_backend_pid() LIMIT 1"_s);
        if (!pids.isEmpty()) ::kill(pids.first().first().toInt(), SIGKILL);
    };
    const std::function<void()> faults[] = {
        [&] { relay.cut(); },
        [&] { relay.cutAt("COMMIT", Moment::AfterSending); },
        [&] { relay.cutAt("COMMIT", Moment::AfterAnswer); },
        [&] { relay.cutAt("COMMIT", Moment::BeforeSending); },
        [&] { relay.cutAt("INSERT", Moment::AfterAnswer); },
        [&] { relay.cutAt("UPDATE", Moment::AfterSending); },
        [&] { server.cluster().restart(PgCluster::Stop::Fast); },
        [&] { relay.cutAt("COMMIT", Moment::AfterSending); },
        [&] { crashASession(); },
        [&] { relay.cutAt("COMMIT", Moment::AfterAnswer); },
        [&] { server.cluster().restart(PgCluster::Stop::Immediate); },
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds - 3);
    for (std::size_t i = 0; std::chrono::steady_clock::now() < end; ++i) {
        std::this_thread::sleep_for(600ms);
        faults[i % std::size(faults)]();
    }
    for (auto& clerk : clerks) {
        EXPECT_TRUE(clerk->waitForFinished(40000)) << "a clerk still works";
        EXPECT_EQ(clerk->exitCode(), 0);
    }

    Told told;
    for (int n = 1; n <= kClerks; ++n) read(logs.filePath(QString::number(n)), told);
    EXPECT_TRUE(told.allDone) << "a clerk did not finish its work";
    EXPECT_TRUE(told.twice.isEmpty()) << told.twice.join(u'\n').toStdString();
    for (int i = 0; i < 200; ++i) {  // the server may still be recovering from the last fault
        try {
            server.exec(store.location(), u"SELECT 1"_s);
            break;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(50ms);
        }
    }
    expectStoredAsTold(keysIn(store, u"SELECT PID FROM postavshik WHERE PID >= 100000"_s), told, u"supplier"_s);
    expectStoredAsTold(keysIn(store, u"SELECT NID FROM Nakladnaya WHERE NID >= 100000"_s), told, u"invoice"_s);
    const double raised = store.scalar(firstStock).toDouble() - countBefore;
    const int acknowledged = told.written.value(u"count"_s).size(), unknown = told.unknown.value(u"count"_s).size();
    EXPECT_GE(raised, acknowledged) << "a raise the program acknowledged was lost";
    EXPECT_LE(raised, acknowledged + unknown) << "a raise the program said was not written was stored";
    RecordProperty("acknowledged", int(told.written.value(u"supplier"_s).size() +
                                       told.written.value(u"invoice"_s).size() + acknowledged));
    RecordProperty("unknown",
                   int(told.unknown.value(u"supplier"_s).size() + told.unknown.value(u"invoice"_s).size() + unknown));
}

}  // namespace
