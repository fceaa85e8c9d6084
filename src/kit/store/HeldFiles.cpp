#include "kit/store/HeldFiles.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kit::heldfiles {

namespace {

QStringList& held() {
    static QStringList files;  // once for each connection that holds one
    return files;
}

// The name with its folder's links resolved; the file itself need not be there.
QString resolvedName(const QString& path) {
    const QFileInfo info(path);
    return QDir(QFileInfo(info.absolutePath()).canonicalFilePath()).filePath(info.fileName());
}

bool sameFile(const struct stat& a, const QString& path) {
    struct stat b {};
    return ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void hold(const QStringList& files) { held() += files; }

void release(const QStringList& files) {
    for (const QString& f : files) held().removeOne(f);
}

bool isHeld(const QString& path) {
    const QString name = resolvedName(path);
    struct stat file {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &file) == 0;
    for (const QString& h : held())
        if (resolvedName(h) == name || (exists && sameFile(file, h))) return true;
    return false;
}

}  // namespace kit::heldfiles
