/*
 * Turns an errno into a short Russian phrase, with a general form for the codes that have none.
 * The number is passed in, so the caller must take it from errno before another call overwrites
 * it.
 */
#include "kit/store/SystemError.h"

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace kit {

QString systemCause(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
            return u"нет места на диске"_s;
        case EDQUOT:
            return u"исчерпана дисковая квота"_s;
        case EIO:
            return u"ошибка ввода-вывода на диске"_s;
        case EROFS:
            return u"файловая система открыта только для чтения"_s;
        case EACCES:
        case EPERM:
            return u"нет доступа"_s;
        case EFBIG:
            return u"файл больше, чем допускает файловая система"_s;
        case ENOENT:
            return u"файла или каталога нет"_s;
        case EEXIST:
            return u"файл с таким именем уже есть"_s;
        // The number and the system's own text are kept, so the cause can still be looked up.
        default:
            return u"системная ошибка %1 (%2)"_s.arg(errorNumber)
                .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

}  // namespace kit
