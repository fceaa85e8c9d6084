#include "PrintService.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;

namespace printservice {

namespace {

// cups-pdf reads its settings only from /etc/cups: cups-pdf-NAME.conf for a queue whose device is
// cups-pdf:/NAME. Each test program writes its own there, named after its process, so that its jobs
// land in its own folder and never in root's home, and removes it when it stops; one left behind by
// a program that died is removed by the next one.
const QString kSettingsFolder = u"/etc/cups"_s;
const QString kInstancePrefix = u"tarvelo-test-"_s;

QString settingsFile(const QString& instance) {
    return QDir(kSettingsFolder).filePath(u"cups-pdf-"_s + instance + u".conf"_s);
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(u' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void write(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text.toUtf8());
}

QString contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void removeSettingsOfEndedPrograms() {
    const QString prefix = QFileInfo(settingsFile(kInstancePrefix)).completeBaseName();
    for (const QString& name : QDir(kSettingsFolder).entryList({prefix + u"*.conf"_s}, QDir::Files)) {
        const pid_t pid = name.mid(prefix.size()).chopped(5).toInt();
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) QFile::remove(QDir(kSettingsFolder).filePath(name));
    }
}

int jobNumber(const QString& fileName) {
    static const QRegularExpression job(u"job_(\\d+)"_s);
    return job.match(fileName).captured(1).toInt();
}

class Service {
public:
    // The folder is made only when the service starts, so that a program that never starts it,
    // such as a death test's child, leaves nothing behind.
    Service()
        : dir_(QDir::temp().filePath(u"tarvelo-print-%1-%2"_s.arg(::getpid())
                                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')))) {
        qputenv("CUPS_SERVER", path(u"cups.sock"_s).toUtf8());
    }
    ~Service() {
        if (made_) QDir(dir_).removeRecursively();
    }

    QString path(const QString& name) const { return dir_ + u'/' + name; }

    void start() {
        if (cupsd_) return;
        if (!made_) {
            ASSERT_TRUE(QDir().mkdir(dir_)) << dir_.toStdString();
            made_ = true;
        }
        ASSERT_EQ(::geteuid(), 0u) << "cupsd and cups-pdf print only as root";
        const passwd* lp = ::getpwnam("lp");
        ASSERT_NE(lp, nullptr) << "no user lp for the print filters";
        removeSettingsOfEndedPrograms();
        // The filters run as lp: they reach the folder and write in its spool, cache and temp.
        QFile::setPermissions(dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup);
        for (const QString& sub : {u"spool"_s, u"cache"_s, u"tmp"_s, u"state"_s, u"out"_s, u"cups-pdf"_s}) {
            QDir().mkpath(path(sub));
            if (sub == u"spool"_s || sub == u"cache"_s || sub == u"tmp"_s) {
                ASSERT_EQ(::chown(path(sub).toLocal8Bit().constData(), lp->pw_uid, lp->pw_gid), 0);
            }
        }
        write(path(u"cupsd.conf"_s),
              u"Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
              u"DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
              u"</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
              u"  </Limit>\n</Policy>\n"_s.arg(path(u"cups.sock"_s)));
        write(path(u"cups-files.conf"_s),
              u"ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
              u"AccessLog %1/access_log\nErrorLog %1/error_log\nPageLog %1/page_log\n"
              u"ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nUser lp\nGroup lp\n"_s.arg(dir_));
        const QString instance = kInstancePrefix + QString::number(::getpid());
        settings_ = settingsFile(instance);
        write(settings_, u"Out %1/out\nAnonDirName %1/out\nSpool %1/cups-pdf\nLog %1\n"_s.arg(dir_));

        cupsd_ = std::make_unique<QProcess>();
        cupsd_->setStandardOutputFile(path(u"cupsd.out"_s));
        cupsd_->setStandardErrorFile(path(u"cupsd.out"_s), QIODevice::Append);
        cupsd_->start(u"cupsd"_s, {u"-f"_s, u"-c"_s, path(u"cupsd.conf"_s), u"-s"_s, path(u"cups-files.conf"_s)});
        ASSERT_TRUE(cupsd_->waitForStarted()) << cupsd_->errorString().toStdString();
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(path(u"cups.sock"_s)) && cupsd_->state() == QProcess::Running && waited.elapsed() < 20000)
            QThread::msleep(20);
        ASSERT_TRUE(QFile::exists(path(u"cups.sock"_s))) << contents(path(u"cupsd.out"_s)).toStdString();
        // The Cairo renderer keeps the glyphs' outlines closest to the file printed by Qt, so that
        // the printed pages draw nearly as the file's do.
        run(u"lpadmin"_s, {u"-p"_s, kQueue, u"-E"_s, u"-v"_s, u"cups-pdf:/"_s + instance, u"-m"_s,
                           u"lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"_s, u"-o"_s, u"pdftops-renderer-default=pdftocairo"_s});
        run(u"lpadmin"_s, {u"-d"_s, kQueue});
    }

    void stop() {
        if (cupsd_) {
            const pid_t pid = pid_t(cupsd_->processId());
            if (pid > 0 && cupsd_->state() != QProcess::NotRunning) {
                ::kill(pid, SIGTERM);
                if (!cupsd_->waitForFinished(20000)) {
                    ::kill(pid, SIGKILL);
                    cupsd_->waitForFinished();
                }
            }
            cupsd_.reset();
        }
        if (!settings_.isEmpty()) QFile::remove(settings_);
        settings_.clear();
    }

    QStringList finishedJobs() {
        const QDir out(path(u"out"_s));
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            // A job is listed until it is completed; cups-pdf gives its file a mode once written.
            const bool idle = run(u"lpstat"_s, {u"-o"_s, kQueue}).trimmed().isEmpty();
            QStringList fresh;
            bool written = true;
            for (const QFileInfo& file : out.entryInfoList({u"*.pdf"_s}, QDir::Files)) {
                written = written && file.permissions() != QFileDevice::Permissions();
                if (!seen_.contains(file.filePath())) fresh.append(file.filePath());
            }
            if (idle && written) {
                std::sort(fresh.begin(), fresh.end(),
                          [](const QString& a, const QString& b) { return jobNumber(a) < jobNumber(b); });
                seen_ += fresh;
                return fresh;
            }
            if (waited.elapsed() > 60000) {
                ADD_FAILURE() << "the queue did not finish its jobs:\n"
                              << contents(path(u"error_log"_s)).toStdString()
                              << contents(path(u"cups-pdf-PDF_log"_s)).toStdString();
                return {};
            }
            QThread::msleep(100);
        }
    }

private:
    QString dir_;
    bool made_ = false;
    std::unique_ptr<QProcess> cupsd_;
    QString settings_;
    QStringList seen_;
};

Service& service() {
    static Service s;
    return s;
}

// Set before the program's first word with the print system, which keeps the server it found.
class Isolation : public ::testing::Environment {
public:
    Isolation() { service(); }
    void TearDown() override { service().stop(); }
};

[[maybe_unused]] ::testing::Environment* const kIsolation = ::testing::AddGlobalTestEnvironment(new Isolation);

}  // namespace

void start() { service().start(); }
void stop() { service().stop(); }
QStringList finishedJobs() { return service().finishedJobs(); }

}  // namespace printservice
