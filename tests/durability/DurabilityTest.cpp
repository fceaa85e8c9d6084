// Every acknowledged post survives the program being killed at any moment: a clerk at the program's
// windows is killed with SIGKILL at random times, again and again, while another program keeps
// opening and closing the data file; after each kill the file is sound and holds every post that
// the clerk reported done.

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <random>
#include <signal.h>

#include "support/TempStore.h"

using namespace Qt::StringLiterals;

TEST(Durability, EveryAcknowledgedPostSurvivesAKill) {
    TempStore store(TempStore::Content::Empty);
    // The engine's shell reading the file again and again: each of its closes finds out whether it
    // is the file's last user.
    QProcess reader;
    // It stops by itself once this test's process is gone.
    reader.start(u"sh"_s, {u"-c"_s,
                           u"while kill -0 $PPID 2>/dev/null; do sqlite3 \"$0\" 'SELECT count(*) FROM postavshik' "
                           u">/dev/null; done"_s,
                           store.dataFile()});
    ASSERT_TRUE(reader.waitForStarted(10000));

    std::mt19937 random(20261222);
    long long next = 1;
    int acknowledged = 0;
    for (int kill = 0; kill < 12; ++kill) {
        QProcess clerk;
        clerk.setProcessChannelMode(QProcess::SeparateChannels);
        clerk.start(QStringLiteral(CLERK), {u"post"_s, QString::number(next)});
        ASSERT_TRUE(clerk.waitForStarted(10000));
        // Wait for the first acknowledgement, then a random while, so that kills land mid-write.
        ASSERT_TRUE(clerk.waitForReadyRead(20000)) << clerk.readAllStandardError().toStdString();
        QThread::msleep(std::uniform_int_distribution<int>(0, 150)(random));
        ::kill(pid_t(clerk.processId()), SIGKILL);
        ASSERT_TRUE(clerk.waitForFinished(10000));

        QList<long long> done;
        for (const QByteArray& line : clerk.readAllStandardOutput().split('\n'))
            if (!line.isEmpty()) done.append(line.toLongLong());
        ASSERT_FALSE(done.isEmpty()) << clerk.readAllStandardError().toStdString();
        EXPECT_EQ(store.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s) << "after kill " << kill;
        for (long long pid : done)
            EXPECT_EQ(store.count(u"postavshik"_s, u"PID = ?"_s, {pid}), 1) << "acknowledged " << pid << " lost";
        acknowledged += int(done.size());
        next = store.scalar(u"SELECT max(PID) FROM postavshik"_s).toLongLong() + 1;
        // The checks' own connection goes, so that the next clerk finds the file as a kill left it.
        store.closeConnection();
    }
    reader.kill();
    reader.waitForFinished(10000);
    EXPECT_GT(acknowledged, 12);
}
