// Every acknowledged post survives the program being killed at any moment: a poster is killed with
// SIGKILL at random times, again and again, and after each kill the file is sound and holds every
// post that the poster reported done.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <random>
#include <signal.h>

#include "support/TempStore.h"

using namespace Qt::StringLiterals;

TEST(Durability, EveryAcknowledgedPostSurvivesAKill) {
    TempStore store(TempStore::Content::Empty);
    std::mt19937 random(20261222);
    long long next = 1;
    int acknowledged = 0;
    for (int kill = 0; kill < 12; ++kill) {
        QProcess poster;
        poster.setProcessChannelMode(QProcess::SeparateChannels);
        poster.start(QStringLiteral(DURABILITY_POSTER), {QString::number(next)});
        ASSERT_TRUE(poster.waitForStarted(10000));
        // Wait for the first acknowledgement, then a random while, so that kills land mid-write.
        ASSERT_TRUE(poster.waitForReadyRead(20000)) << poster.readAllStandardError().toStdString();
        QThread::msleep(std::uniform_int_distribution<int>(0, 150)(random));
        ::kill(pid_t(poster.processId()), SIGKILL);
        ASSERT_TRUE(poster.waitForFinished(10000));

        QList<long long> done;
        for (const QByteArray& line : poster.readAllStandardOutput().split('\n'))
            if (!line.isEmpty()) done.append(line.toLongLong());
        ASSERT_FALSE(done.isEmpty()) << poster.readAllStandardError().toStdString();
        EXPECT_EQ(store.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s) << "after kill " << kill;
        for (long long pid : done)
            EXPECT_EQ(store.count(u"postavshik WHERE PID = %1"_s.arg(pid)), 1) << "acknowledged " << pid << " lost";
        acknowledged += int(done.size());
        next = store.scalar(u"SELECT max(PID) FROM postavshik"_s).toLongLong() + 1;
        // The checks' own connection goes, so that the next poster finds the file as a kill left it.
        store.closeConnection();
    }
    EXPECT_GT(acknowledged, 12);
}
