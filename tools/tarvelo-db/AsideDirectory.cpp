#include "AsideDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "data/Store.h"
#include "kit/store/sqlite/DataFile.h"

using namespace Qt::StringLiterals;

namespace tool {

namespace {

// mkdtemp fills the six X with letters and digits.
const QString kTemplate = u".tarvelo-import-XXXXXX"_s;

bool namedLikeOurs(const QString& name) {
    static const QRegularExpression ours(u"^\\.tarvelo-import-[A-Za-z0-9]{6}$"_s);
    return ours.match(name).hasMatch();
}

bool holdsOnlyADatabase(const QString& directory) {
    const QStringList ours = kit::sqlite::datafile::filesOf(data::kDatabaseFile);
    const QFileInfoList entries =
        QDir(directory).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(entries.cbegin(), entries.cend(),
                       [&](const QFileInfo& f) { return ours.contains(f.fileName()) && f.isFile() && !f.isSymLink(); });
}

// Only the files named, then the directory, which is left if anything else came meanwhile.
bool removeDatabaseDirectory(const QString& directory) {
    for (const QString& f : kit::sqlite::datafile::filesOf(data::kDatabaseFile))
        QFile::remove(QDir(directory).filePath(f));
    return QDir().rmdir(directory);
}

// A lock on the directory itself, on a descriptor of its own: the kernel drops it when the process
// ends, however it ends, so a directory no one holds is one whose import is over.
int lockDirectory(const QString& directory, int how) {
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, how) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void removeLeftovers(const QString& target, const std::function<void(const QString&)>& noted) {
    const QFileInfoList entries =
        QDir(target).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!namedLikeOurs(entry.fileName()) || entry.ownerId() != ::geteuid()) continue;
        const QString path = entry.absoluteFilePath();
        const int held = lockDirectory(path, LOCK_EX | LOCK_NB);
        if (held < 0) continue;  // an import that runs
        if (holdsOnlyADatabase(path) && removeDatabaseDirectory(path))
            noted(u"удалён каталог %1, оставшийся от прерванной команды"_s.arg(path));
        ::close(held);
    }
}

}  // namespace

AsideDirectory::AsideDirectory(const QString& target, const std::function<void(const QString&)>& noted) {
    // While the target is locked no other import is between making its directory and locking it,
    // so none is taken for a leftover. Where the file system has no such locks nothing is removed.
    const int targetLock = lockDirectory(target, LOCK_EX);
    if (targetLock >= 0) removeLeftovers(target, noted);
    QByteArray name = QFile::encodeName(QDir(target).filePath(kTemplate));
    if (::mkdtemp(name.data())) {
        path_ = QFile::decodeName(name);
        lock_ = lockDirectory(path_, LOCK_EX | LOCK_NB);
        QStringList files;
        for (const QString& f : kit::sqlite::datafile::filesOf(data::kDatabaseFile))
            files.prepend(QDir(path_).filePath(f));
        interrupted_ = std::make_unique<RemovedOnInterruption>(files, path_);
    }
    if (targetLock >= 0) ::close(targetLock);
}

AsideDirectory::~AsideDirectory() {
    if (!path_.isEmpty()) QDir(path_).removeRecursively();
    if (lock_ >= 0) ::close(lock_);
}

}  // namespace tool
