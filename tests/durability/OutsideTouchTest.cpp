// Another program opening and closing the data file while the program runs must not take the
// program's saves with it, and nothing the program does itself may drop its locks on the file: after
// each touch the program holds the locks it held before, and after another program's read that
// follows, a save made through a window's cursor is seen by a fresh reader at once and is still in
// the file, sound, after the program is killed.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <signal.h>

#include "XSession.h"
#include "support/HeldLocks.h"
#include "support/TempStore.h"
#include "tools/ToolRun.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The engine's own shell, a process of its own: what it sees is what any other reader sees.
QString shell(const TempStore& store, const QString& sql) {
    QProcess sqlite;
    sqlite.start(u"sqlite3"_s, {store.dataFile(), sql});
    if (!sqlite.waitForFinished(20000) || sqlite.exitCode() != 0)
        ADD_FAILURE() << "sqlite3: " << sqlite.readAllStandardError().toStdString();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

// The clerk: the program's start-up path, then commands on its input, one answer line each. It
// inherits the store's engine configuration from this process's environment. Started in the data
// directory, its home is the folder above it, as a clerk's data may be kept in a folder of home.
class Clerk {
public:
    enum class Start { Elsewhere, InTheDataDirectory };
    Clerk(const TempStore& store, Start start) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (start == Start::InTheDataDirectory) {
            process_.setWorkingDirectory(store.dir());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(u"HOME"_s, QFileInfo(store.dir()).absolutePath());
            process_.setProcessEnvironment(environment);
        }
        process_.start(QStringLiteral(CLERK), {u"serve"_s});
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    ~Clerk() { kill(); }

    QString ask(const QString& command) {
        process_.write((command + u'\n').toUtf8());
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(30000)) return u"(no answer)"_s;
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    // Its locks on the data file and on the log's index.
    QStringList locks(const TempStore& store) const {
        const pid_t pid = pid_t(process_.processId());
        return locksHeld(pid, store.dataFile()) + locksHeld(pid, store.dataFile() + u"-shm"_s);
    }
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
};

// The admin tool opens the file as the program does, reads a table and closes it.
void adminToolReads(const TempStore& store) {
    const ToolRun run = tarveloDb({u"export"_s, store.dir(), u"postavshik"_s});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
}

// The real program on a private X server, started on the same file and closed by its close box.
void secondCopy(const TempStore& store) {
    QTemporaryDir runtime;
    e2e::Xvfb x;
    e2e::Process tarvelo(TARVELO_BIN, {},
                         {{"DISPLAY", x.display()},
                          {"QT_QPA_PLATFORM", "xcb"},
                          {"XDG_RUNTIME_DIR", runtime.path().toStdString()},
                          {"TARVELO_ENGINE_CONFIG", store.configPath().toStdString()}});
    const auto window = e2e::findWindow(x.display(), "Главное меню", 20s);
    ASSERT_TRUE(window) << tarvelo.stderrText();
    e2e::closeWindow(x.display(), *window);
    EXPECT_EQ(tarvelo.waitExit(20s), std::optional<int>(0)) << tarvelo.stderrText();
}

struct Touch {
    const char* name;
    std::function<void(const TempStore&, Clerk&)> touch;
    Clerk::Start start = Clerk::Start::Elsewhere;
};

// One of the preview's file dialogs taken into a folder (see the clerk's "dialog" command): the data
// directory, or a folder elsewhere that holds a link to the data file.
enum class Folder { None, Data, WithALink };
std::function<void(const TempStore&, Clerk&)> dialog(const QString& command, Folder folder) {
    return [command, folder](const TempStore& s, Clerk& c) {
        QString path;
        if (folder == Folder::Data) path = s.dir();
        if (folder == Folder::WithALink) {
            path = QFileInfo(s.dir()).absolutePath() + u"/links"_s;
            ASSERT_TRUE(QDir().mkpath(path));
            ASSERT_TRUE(QFile::link(s.dataFile(), path + u"/office.trp"_s));
        }
        EXPECT_EQ(c.ask(u"dialog %1 %2"_s.arg(command, path).trimmed()), u"dialog"_s);
    };
}

const Touch kTouches[] = {
    {"ShellReadsOnce", [](const TempStore& s, Clerk&) { shell(s, u"SELECT count(*) FROM postavshik"_s); }},
    {"SecondCopyStartsAndCloses", [](const TempStore& s, Clerk&) { secondCopy(s); }},
    {"AdminToolReads", [](const TempStore& s, Clerk&) { adminToolReads(s); }},
    {"ReportStartsAndCloses", [](const TempStore&, Clerk& c) { EXPECT_EQ(c.ask(u"report"_s), u"report"_s); }},
    {"LoadReportStartedInTheDataDirectory", dialog(u"load here"_s, Folder::None), Clerk::Start::InTheDataDirectory},
    {"LoadReportPathTyped", dialog(u"load typed"_s, Folder::Data)},
    {"LoadReportInAFolderWithALink", dialog(u"load opened"_s, Folder::WithALink)},
    {"SaveReportStartedInTheDataDirectory", dialog(u"save here"_s, Folder::None), Clerk::Start::InTheDataDirectory},
    {"SaveReportPathTyped", dialog(u"save typed"_s, Folder::Data)},
    {"SaveReportInAFolderWithALink", dialog(u"save opened"_s, Folder::WithALink)},
    {"PrintToFilePathTyped", dialog(u"print typed"_s, Folder::Data)},
    {"PrintToFilePathOfAFolderWithALinkTyped", dialog(u"print typed"_s, Folder::WithALink)},
    {"PrintToFileBrowsedStartedInTheDataDirectory", dialog(u"browse here"_s, Folder::None),
     Clerk::Start::InTheDataDirectory},
    {"PrintToFileBrowsedFromAPathTyped", dialog(u"browse typed"_s, Folder::Data)},
    {"PrintToFileBrowsedInAFolderWithALink", dialog(u"browse typed"_s, Folder::WithALink)},
};

void PrintTo(const Touch& t, std::ostream* os) { *os << t.name; }

class OutsideTouch : public ::testing::TestWithParam<Touch> {};

TEST_P(OutsideTouch, ASaveAfterItStaysSaved) {
    TempStore store;
    Clerk clerk(store, GetParam().start);
    ASSERT_EQ(clerk.ask(u"save 9001"_s), u"9001"_s);
    const QStringList locks = clerk.locks(store);
    ASSERT_FALSE(locks.isEmpty()) << "the program holds no locks on its data file";
    GetParam().touch(store, clerk);
    EXPECT_EQ(clerk.locks(store), locks) << "the program's own locks changed";
    // Another program's close finds out whether it is the file's last user: with the program's
    // locks gone it would take the log, and the saves after it.
    shell(store, u"SELECT count(*) FROM postavshik"_s);
    ASSERT_EQ(clerk.ask(u"save 9002"_s), u"9002"_s);

    EXPECT_EQ(shell(store, u"SELECT count(*) FROM postavshik WHERE PID IN (9001, 9002)"_s), u"2"_s)
        << "a fresh reader does not see the saves";
    clerk.kill();
    EXPECT_EQ(shell(store, u"SELECT count(*) FROM postavshik WHERE PID IN (9001, 9002)"_s), u"2"_s)
        << "the saves are gone after the kill";
    EXPECT_EQ(shell(store, u"PRAGMA integrity_check"_s), u"ok"_s);
}

INSTANTIATE_TEST_SUITE_P(, OutsideTouch, ::testing::ValuesIn(kTouches),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
