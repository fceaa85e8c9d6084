#include "Leftovers.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "ToolOutput.h"

using namespace Qt::StringLiterals;

namespace tool {

namespace {

// A process runs the tool when its program has the tool's name; a process of another user, which
// cannot be looked at, is taken for a running one.
bool runsTheTool(qint64 pid) {
    if (pid == QCoreApplication::applicationPid()) return true;
    const QString proc = u"/proc/%1"_s.arg(pid);
    if (!QFileInfo::exists(proc)) return false;
    QFile comm(proc + u"/comm"_s);
    if (!comm.open(QIODevice::ReadOnly)) return true;
    return comm.readAll().trimmed() == QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8().left(15);
}

}  // namespace

QString temporaryName(const QString& path) { return u"%1.%2.tmp"_s.arg(path).arg(QCoreApplication::applicationPid()); }

void removeLeftovers(const QString& folder) {
    static const QRegularExpression ours(u"^.+\\.([0-9]+)\\.tmp(-journal|-wal|-shm)?$"_s);
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The journals sort after their file; they go first, so that no file is left without its own.
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
        const QRegularExpressionMatch match = ours.match(entry->fileName());
        if (!match.hasMatch() || entry->isSymLink() || entry->ownerId() != ::geteuid()) continue;
        if (runsTheTool(match.captured(1).toLongLong())) continue;
        if (QFile::remove(entry->absoluteFilePath()))
            err(u"tarvelo-db: удалён файл %1, оставшийся от прерванной команды"_s.arg(entry->absoluteFilePath()));
    }
}

}  // namespace tool
