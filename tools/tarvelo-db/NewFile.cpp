#include "NewFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <stdexcept>

#include "Leftovers.h"
#include "kit/store/SystemError.h"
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
    if (info.exists() || info.isSymLink())
        refuse(u"файл %1 уже есть; укажите другое имя или удалите этот файл сами"_s.arg(path_));
    if (!QFileInfo(info.absolutePath()).isDir()) refuse(u"каталога %1 нет"_s.arg(info.absolutePath()));
    // The engine would take such a file for a journal and replay it onto its database, or delete it.
    const QStringList files = kit::sqlite::datafile::filesOf(path_);
    for (const QString& journal : files.mid(1)) {
        const QString suffix = journal.mid(path_.size());
        if (path_.endsWith(suffix))
            refuse(u"имя %1 — имя журнала базы данных (…%2); укажите другое имя"_s.arg(path_, suffix));
        if (QFileInfo(journal).exists() || QFileInfo(journal).isSymLink())
            refuse(u"рядом с %1 лежит журнал базы данных %2; укажите другое имя"_s.arg(path_, journal));
    }
    tool::removeLeftovers(info.absolutePath());
    temporary_ = tool::temporaryName(path_);
    const QStringList temporaries = kit::sqlite::datafile::filesOf(temporary_);
    interrupted_ = std::make_unique<tool::RemovedOnInterruption>(QStringList(temporaries.rbegin(), temporaries.rend()));
}

NewFile::~NewFile() {
    if (moved_) return;
    const QStringList temporaries = kit::sqlite::datafile::filesOf(temporary_);
    for (auto file = temporaries.rbegin(); file != temporaries.rend(); ++file) QFile::remove(*file);
}

void NewFile::moveIn() {
    if (const QString why = moveNoReplace(temporary_, path_); !why.isEmpty())
        refuse(u"файл %1 не записан: %2"_s.arg(path_, why));
    moved_ = true;
}

QString moveNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0)
        return kit::systemCause(errno);
    // The rename itself is on disk before we say the file is there.
    syncFolder(QFileInfo(to).absolutePath());
    return {};
}
