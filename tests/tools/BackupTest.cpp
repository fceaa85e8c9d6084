// `tarvelo-db backup` and `check` while a poster commits: the copy is sound and holds every post
// acknowledged before it began, the poster never notices, and a live file checks sound.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QSet>

#include "ToolRun.h"
#include "kit/store/Connection.h"
#include "kit/store/Engine.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

// A clerk at the program's windows posts suppliers one after another until it is stopped, printing
// each number once it is on disk.
class Poster {
public:
    Poster() {
        process_.start(QStringLiteral(CLERK), {u"post"_s, u"1"_s});
        process_.waitForStarted(10000);
    }
    ~Poster() { stop(); }

    // Every number acknowledged so far, once there are at least `least`.
    QSet<qlonglong> acknowledged(qsizetype least) {
        read();
        while (done_.size() < least && process_.waitForReadyRead(20000)) read();
        return done_;
    }
    // Stops it and says what went wrong for it, if anything did: the lines of its own.
    QString stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
        QStringList own;
        for (const QString& line : QString::fromUtf8(process_.readAllStandardError()).split(u'\n'))
            if (line.startsWith(u"clerk:"_s)) own.append(line);
        return own.join(u'\n');
    }

private:
    void read() {
        while (process_.canReadLine()) done_.insert(process_.readLine().trimmed().toLongLong());
    }

    QProcess process_;
    QSet<qlonglong> done_;
};

// The copy read by a connection of the test's own.
struct Copy {
    QString integrity;
    QSet<qlonglong> suppliers;
};

Copy readCopy(const QString& directory) {
    Copy copy;
    auto db = kit::engine().connect(directory, {}, kit::OpenMode::Reading);
    db->startReading();
    auto integrity = db->prepare(u"PRAGMA integrity_check"_s, kit::Rows::Few);
    if (integrity->step()) copy.integrity = integrity->value(0).toString();
    auto suppliers = db->prepare(u"SELECT PID FROM postavshik"_s, kit::Rows::Many);
    while (suppliers->step()) copy.suppliers.insert(suppliers->value(0).toLongLong());
    return copy;
}

TEST(Backup, WhileAPosterCommitsTheCopyIsSoundAndHoldsEveryAcknowledgedPost) {
    TempStore store(TempStore::Content::Empty);
    // Enough pages that the copy takes many steps, with commits landing between them.
    store.exec(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
        u"INSERT INTO postavshik (PID, PName1, PAdress) SELECT 1000000 + i, 'Поставщик ' || i, "
        u"'ул. Складская, ' || i FROM n"_s);
    store.closeConnection();
    Poster poster;
    const QSet<qlonglong> before = poster.acknowledged(20);
    ASSERT_GE(before.size(), 20) << poster.stop().toStdString();

    const QString restored = QDir(store.dir()).filePath(u"../restored"_s);
    ASSERT_TRUE(QDir().mkpath(restored));
    const QString copyPath = restored + u"/tarvelo.sqlite"_s;
    const ToolRun backup = tarveloDb({u"backup"_s, store.dir(), copyPath});
    ASSERT_EQ(backup.status, 0) << backup.out.toStdString() << backup.err.toStdString();
    EXPECT_TRUE(backup.out.contains(u"Проверка целостности копии: в порядке"_s)) << backup.out.toStdString();
    EXPECT_TRUE(backup.out.contains(u"Размер: "_s)) << backup.out.toStdString();
    EXPECT_EQ(QDir(restored).entryList(QDir::Files), QStringList{u"tarvelo.sqlite"_s});  // no temporary left

    // The live file, checked while the poster goes on: counts and ledger are of one moment.
    for (int i = 0; i < 3; ++i) {
        const ToolRun live = tarveloDb({u"check"_s, store.dir()});
        EXPECT_EQ(live.status, 0) << live.out.toStdString() << live.err.toStdString();
    }
    EXPECT_EQ(poster.stop(), QString());  // no post was refused or kept waiting past its patience

    const Copy copy = readCopy(restored);
    EXPECT_EQ(copy.integrity, u"ok"_s);
    for (qlonglong pid : before) EXPECT_TRUE(copy.suppliers.contains(pid)) << "acknowledged " << pid << " missing";
    EXPECT_GE(copy.suppliers.size(), 40000 + before.size());
    const ToolRun restoredCheck = tarveloDb({u"check"_s, restored});
    EXPECT_EQ(restoredCheck.status, 0) << restoredCheck.out.toStdString() << restoredCheck.err.toStdString();
}

}  // namespace
