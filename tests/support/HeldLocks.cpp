/*
 * Matches a process's open descriptors to a file by device and inode, then takes the lock lines
 * the kernel shows for those descriptors. The second function runs that search on the data file
 * and on its -shm companion, and words what it misses as text for a test's message.
 */
#include "support/HeldLocks.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

QStringList locksHeld(pid_t process, const QString& path) {
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0) return {};
    const QString fds = u"/proc/%1/fd"_s.arg(process);
    QStringList locks;
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat target {};
        // stat follows the link to the file itself without opening it.
        if (::stat(QFile::encodeName(fds + u'/' + fd).constData(), &target) != 0 || target.st_dev != file.st_dev ||
            target.st_ino != file.st_ino)
            continue;
        // A descriptor lists the locks taken through it.
        QFile info(u"/proc/%1/fdinfo/%2"_s.arg(process).arg(fd));
        // A descriptor the process has closed since the listing has no entry here any more; it is
        // skipped.
        if (!info.open(QIODevice::ReadOnly)) continue;
        // Cut after the second colon: "lock: 1: POSIX ADVISORY READ 71 08:01:9 0 EOF" gives "POSIX
        // ADVISORY READ 71 08:01:9 0 EOF".
        for (const QString& line : QString::fromLatin1(info.readAll()).split(u'\n'))
            if (line.startsWith(u"lock:"_s) && line.contains(u"POSIX"_s))
                locks.append(line.section(u':', 2).simplified());
    }
    locks.sort();
    return locks;
}

QString missingEngineLocks(pid_t process, const QString& dataFile) {
    QStringList missing;
    for (const QString& file : {dataFile, dataFile + u"-shm"_s}) {
        // A file that does not exist gives an empty list, so it is reported as held: none.
        const QStringList held = locksHeld(process, file);
        if (!held.join(u'\n').contains(u"READ"_s))
            missing.append(
                u"no read lock on %1 (held: %2)"_s.arg(file, held.isEmpty() ? u"none"_s : held.join(u"; "_s)));
    }
    return missing.join(u'\n');
}
