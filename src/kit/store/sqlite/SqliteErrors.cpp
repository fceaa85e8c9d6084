/*
 * Turns a failed engine call into a DatabaseError with a refusal kind and a text for the user. One
 * path serves calls on an open connection, the other the opening of a file, where the message also
 * names the path. Both choose by the primary result code and take details from the connection's
 * last error, so they must run before another call on that handle replaces it.
 */
#include "kit/store/sqlite/SqliteErrors.h"

#include <sqlite3.h>

#include <cerrno>
#include <utility>

#include "kit/store/SystemError.h"
#include "kit/store/sqlite/DataFile.h"

using namespace Qt::StringLiterals;

namespace kit::sqlite {

QString systemCauseOf(sqlite3* handle, const QString& engineText) {
    // The system's error number is zero when the system refused nothing, and a missing handle
    // counts the same; either way the engine's text stands.
    const int cause = handle ? sqlite3_system_errno(handle) : 0;
    return cause ? systemCause(cause) : engineText;
}

QString errorText(sqlite3* handle) {
    const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
    // What follows the prefix is the name at fault: "no such table: Orders" hands on "Orders".
    static const std::pair<QString, TextFault> known[] = {
        {u"no such table: "_s, TextFault::NoTable},
        {u"no such column: "_s, TextFault::NoColumn},
        {u"ambiguous column name: "_s, TextFault::AmbiguousColumn},
    };
    for (const auto& [english, fault] : known)
        if (text.startsWith(english)) return textFault(fault, text.mid(english.size()));
    if (const QString function = u"no such function: "_s; text.startsWith(function))
        return u"нет функции "_s + text.mid(function.size());
    // The engine puts the offending token first, as in near "FROM": syntax error, so this is
    // searched for anywhere in the text and passed on whole.
    if (text.contains(u"syntax error"_s)) return textFault(TextFault::Syntax, text);
    if (text.contains(u"incomplete input"_s)) return u"запрос не закончен"_s;
    return text;
}

DatabaseError refusal(sqlite3* handle, int rc) {
    const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
    // The low byte is the primary code and the higher bits only refine it: 1811, a trigger's
    // constraint, gives 19, SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            // The store's checks are named after their messages; its triggers raise theirs.
            if (text.startsWith(u"CHECK constraint failed: "_s))
                return DatabaseError::refused(Refusal::Check, text.mid(25));
            // The connection is asked for the extended code because rc may hold only the primary
            // one. RAISE in a trigger makes its message the whole error text.
            if (sqlite3_extended_errcode(handle) == SQLITE_CONSTRAINT_TRIGGER)
                return DatabaseError::refused(Refusal::Rule, text);
            // Other constraints, such as a primary key's, have only the engine's wording, so it is
            // wrapped in a sentence.
            return DatabaseError::refused(Refusal::Check, u"изменение отклонено правилом базы данных (%1)"_s.arg(text));
        case SQLITE_FULL:
            return DatabaseError::refused(Refusal::DiskFull, text);
        case SQLITE_READONLY:
            return DatabaseError::refused(Refusal::ReadOnly, text);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DatabaseError::refused(Refusal::Locked, text);
        case SQLITE_IOERR:
            // A write the disk had no room for fails as a failed write.
            if (const int cause = sqlite3_system_errno(handle); cause == ENOSPC || cause == EDQUOT)
                return DatabaseError::refused(Refusal::DiskFull, text);
            return DatabaseError::refused(Refusal::Io, systemCauseOf(handle, text));
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return DatabaseError::refused(Refusal::Damaged, text);
        default:
            return DatabaseError::refused(Refusal::Engine, errorText(handle));
    }
}

DatabaseError openRefusal(sqlite3* handle, int rc, const QString& path) {
    // An open that could not even allocate a connection leaves no handle, so the text then comes
    // from the code alone.
    const QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DatabaseError(
                u"База данных %1 занята другой программой (файл заблокирован). Попробуйте позже."_s.arg(path),
                Refusal::Locked);
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
            // A journal the engine cannot make beside the file fails as a file it cannot open.
            if (const QString why = datafile::whyNotWritable(path); !why.isEmpty())
                return DatabaseError(u"База данных %1 недоступна для записи: %2."_s.arg(path, why), Refusal::ReadOnly);
            // When no reason against writing is found, the general message at the end gives the
            // engine's text.
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return DatabaseError(u"Файл базы данных %1 повреждён (%2). Файл не изменён."_s.arg(path, text),
                                 Refusal::Damaged);
        case SQLITE_FULL:
            return DatabaseError(u"Базу данных %1 не открыть: нет места на диске"_s.arg(path), Refusal::DiskFull);
        case SQLITE_IOERR:
            return DatabaseError(u"Базу данных %1 не открыть: %2"_s.arg(path, systemCauseOf(handle, text)),
                                 Refusal::Io);
        default:
            break;
    }
    return DatabaseError(u"Не удалось открыть базу данных %1: %2"_s.arg(path, text), Refusal::Engine);
}

}  // namespace kit::sqlite
