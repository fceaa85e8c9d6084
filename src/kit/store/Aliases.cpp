#include "kit/store/Aliases.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/HeldFiles.h"
#include "kit/store/IniText.h"
#include "kit/store/SystemError.h"

using namespace Qt::StringLiterals;

namespace kit::aliases {

namespace {

const QString kSection = u"Aliases"_s;

[[noreturn]] void unreadable(const QString& why) {
    throw DatabaseError(u"Файл настройки %1 не удалось прочитать: %2"_s.arg(engine().configPath, why));
}

// The configuration as it is on disk; none when there is no file yet. Only a regular file is read:
// opening a pipe would wait for a writer, and closing a data file the engine holds would drop its
// locks.
std::optional<IniText> readConfig() {
    const QString path = engine().configPath;
    if (!QFileInfo::exists(path)) return std::nullopt;
    if (heldfiles::isHeld(path)) unreadable(heldfiles::kWhyRefused);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) unreadable(systemCause(errno));
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat kind {};
    if (::fstat(fd, &kind) != 0 || !S_ISREG(kind.st_mode)) unreadable(u"это не обычный файл"_s);
    try {
        return IniText::read(file.readAll());
    } catch (const DatabaseError& e) {
        unreadable(e.text());
    }
}

// A directory is written on one line as it is: a line break would start another line, and the
// reader takes the blanks around a value off.
void checkDirectory(const QString& directory) {
    if (directory.isEmpty()) throw DatabaseError(u"не указан каталог"_s);
    for (const QChar c : directory)
        if (c.category() == QChar::Other_Control)
            throw DatabaseError(u"в имени каталога «%1» есть управляющий символ"_s.arg(directory));
    if (directory.trimmed() != directory)
        throw DatabaseError(u"имя каталога «%1» начинается или кончается пробелом"_s.arg(directory));
}

}  // namespace

bool configExists() { return QFileInfo::exists(engine().configPath); }

QList<std::pair<QString, QString>> all() {
    const auto ini = readConfig();
    return ini ? ini->entries(kSection) : QList<std::pair<QString, QString>>{};
}

std::optional<QString> location(const QString& name) {
    const auto ini = readConfig();
    return ini ? ini->value(kSection, name) : std::nullopt;
}

void define(const QString& name, const QString& location) {
    checkDirectory(location);
    IniText ini = readConfig().value_or(IniText::read({}));
    ini.set(kSection, name, location);

    // Written aside and renamed into place, so that the file is never half written.
    const QString path = engine().configPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ini.bytes()) < 0 || !file.commit())
        throw DatabaseError(u"не удалось записать файл настройки %1: %2"_s.arg(path, systemCause(errno)));
}

}  // namespace kit::aliases
