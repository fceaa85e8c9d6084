/*
 * Lets a tool write a file under a temporary name and publish it in one step. The constructor
 * claims nothing on disk; the caller writes to the temporary path, then calls moveIn, and the
 * destructor removes whatever was not moved.
 */
#include "NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "kit/store/sqlite/DataFile.h"

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuse(const QString& text) { throw std::runtime_error(text.toStdString()); }

}  // namespace

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

NewFile::NewFile(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {
    const QFileInfo info(path_);
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    if (info.exists() || info.isSymLink())
        refuse(u"файл %1 уже есть; укажите другое имя или удалите этот файл сами"_s.arg(path_));
    if (!QFileInfo(info.absolutePath()).isDir()) refuse(u"каталога %1 нет"_s.arg(info.absolutePath()));
    // The process number keeps two runs apart: /d/a.csv in process 4012 is written as
    // /d/a.csv.4012.tmp.
    temporary_ = u"%1.%2.tmp"_s.arg(path_).arg(QCoreApplication::applicationPid());
}

NewFile::~NewFile() {
    if (moved_) return;
    for (const QString& file : kit::sqlite::datafile::filesOf(temporary_)) QFile::remove(file);
}

void NewFile::moveIn() {
    // Qt's rename never replaces: the name taken since the start stays the other file's.
    QFile file(temporary_);
    if (!file.rename(path_)) refuse(u"файл %1 не записан: %2"_s.arg(path_, file.errorString()));
    // Set only after the rename succeeds, so a refusal above leaves the destructor to clean up.
    moved_ = true;
    syncFolder(QFileInfo(path_).absolutePath());
}
