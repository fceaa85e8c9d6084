/*
 * Decides, before the engine may write, whether a path holds a usable database whose side files
 * belong to it, and opens it for reading. The path checks pass silently or throw DatabaseError
 * with text to show. The journal and presence checks need only the path and can run before any
 * connection exists, while the header check needs an open one, since it reads through the engine's
 * own file object. The size of the log beside the file steers both the journal check and the way
 * the file is opened.
 */
#include "kit/store/sqlite/DataFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "kit/store/DatabaseError.h"
#include "kit/store/HeldFiles.h"
#include "kit/store/sqlite/SqliteErrors.h"

using namespace Qt::StringLiterals;

namespace kit::sqlite::datafile {

namespace {

// A log of no more than its header holds nothing to put into the file.
constexpr qint64 kLogHeader = 32;

// QFileInfo::exists follows a link to its target, so a dangling link counts as absent; the second
// test still finds it.
bool there(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Zero stands both for no log and for one of at most 32 bytes, so callers can take zero as nothing
// to lose; a log of 33 bytes already gives 33.
qint64 logHeld(const QString& path) {
    const QFileInfo log(path + u"-wal"_s);
    return log.exists() && log.size() > kLogHeader ? log.size() : 0;
}

struct Times {
    std::optional<qint64> born;  // nanoseconds, when the file system keeps it
    qint64 written = 0;
};

// If statx fails, born stays empty and written stays 0. The call can also succeed without a birth
// time, so the mask is tested before that field is used.
Times timesOf(const QString& path) {
    struct statx s {};
    Times t;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME | STATX_MTIME, &s) != 0) return t;
    const auto ns = [](const statx_timestamp& ts) { return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec; };
    if (s.stx_mask & STATX_BTIME) t.born = ns(s.stx_btime);
    t.written = ns(s.stx_mtime);
    return t;
}

QString shownTime(qint64 ns) { return QDateTime::fromMSecsSinceEpoch(ns / 1000000).toString(u"dd.MM.yyyy HH:mm:ss"_s); }

}  // namespace

QStringList filesOf(const QString& dataFile) {
    return {dataFile, dataFile + u"-journal"_s, dataFile + u"-wal"_s, dataFile + u"-shm"_s};
}

void checkPresent(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw DatabaseError(u"В каталоге %1 нет файла базы данных %2"_s.arg(info.absolutePath(), info.fileName()));
    if (!info.isReadable()) throw DatabaseError(u"Файл базы данных %1 нельзя прочитать: нет доступа"_s.arg(path));
    if (info.size() == 0) throw DatabaseError(u"Файл %1 пуст: это не база данных. Файл не изменён."_s.arg(path));
}

void checkJournals(const QString& path) {
    const QFileInfo file(path);
    QStringList journals;
    for (const QString& journal : {path + u"-wal"_s, path + u"-shm"_s})
        if (there(journal)) journals.append(QFileInfo(journal).fileName());
    if (journals.isEmpty()) return;
    if (!file.exists())
        throw DatabaseError(
            u"В каталоге %1 нет файла базы данных %2, но есть его журнал (%3): он остался от файла, которого "
            u"больше нет, и новый файл принял бы его за свой. Ничего не изменено. Если файл базы данных "
            u"перенесён или удалён по ошибке, верните его на место; иначе перенесите журнал из каталога."_s.arg(
                file.absolutePath(), file.fileName(), journals.join(u", "_s)));
    // An empty log has no pages to apply, so it does no harm whichever file it came from.
    if (logHeld(path) == 0) return;
    const Times data = timesOf(path), log = timesOf(path + u"-wal"_s);
    // A file's own log is written after the file is made. A log written at 10:00 beside a file
    // born at 10:05 is refused; one written at 10:06 passes. Without a birth time there is no
    // proof either way, and the file passes.
    if (!data.born || *data.born <= log.written) return;
    throw DatabaseError(
        u"Рядом с файлом базы данных %1 лежит журнал %2, записанный раньше, чем появился этот файл (журнал — "
        u"%3, файл — %4): это журнал другого файла, и к этому его применять нельзя. Ничего не изменено. Если "
        u"файл восстановлен из копии, перенесите журнал из каталога; если каталог скопирован вместе с "
        u"журналом, откройте программой исходный каталог, закройте её и скопируйте каталог заново."_s.arg(
            path, QFileInfo(path + u"-wal"_s).fileName(), shownTime(log.written), shownTime(*data.born)));
}

void checkHeader(sqlite3* connection, const QString& path) {
    sqlite3_file* file = nullptr;
    char header[16] = {};
    // Asks the engine for the file object it already holds, so no second descriptor is opened and
    // closed; null methods mean that no file is open behind it.
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        throw DatabaseError(u"Файл базы данных %1 нельзя прочитать"_s.arg(path));
    // A file shorter than the header reads as zeros beyond its end.
    const int rc = file->pMethods->xRead(file, header, sizeof header, 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        throw DatabaseError(u"Файл базы данных %1 нельзя прочитать: ошибка ввода-вывода"_s.arg(path));
    // The signature is 15 characters and a zero byte. The explicit length of 16 keeps that zero in
    // the comparison, and a file cut short fails here.
    if (QByteArray(header, sizeof header) != QByteArray("SQLite format 3\0", 16))
        throw DatabaseError(u"Файл %1 не является базой данных этой программы. Файл не изменён."_s.arg(path));
}

QString whyNotWritable(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo dir(file.absolutePath());
    // The engine keeps its journal beside the file, so the directory must take new files too.
    if (!dir.isWritable()) return u"каталог %1 открыт только для чтения"_s.arg(dir.absoluteFilePath());
    if (file.exists() && !file.isWritable()) return u"файл %1 открыт только для чтения"_s.arg(path);
    return {};
}

sqlite3* openForReading(const QString& path, Reading reading) {
    bool asItLies;
    if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable()) {
        // The log's pages can be read only through its index, which cannot be made here.
        if (logHeld(path) > 0 && !there(path + u"-shm"_s))
            throw DatabaseError(
                u"Рядом с файлом базы данных %1 лежит журнал с записями, которых нет в самом файле, а каталог "
                u"открыт только для чтения: без записи в каталог журнал не прочитать. Скопируйте каталог туда, "
                u"где можно писать, и работайте с копией."_s.arg(path));
        // With pages in the log and its index present, the ordinary read-only open is used, since
        // an immutable one would ignore the log.
        asItLies = logHeld(path) == 0;
    } else {
        // Immutable skips locks and journals, so one condition failing is enough for an ordinary
        // open: a log or rollback journal may hold state the file lacks.
        asItLies = reading == Reading::Briefly && !there(path + u"-wal"_s) && !there(path + u"-journal"_s) &&
                   !heldfiles::isHeld(path);
    }
    // The immutable option can be given only in a URI. Encoding the path keeps a "?" or "#" in a
    // folder's name from being taken for the start of the options.
    const QByteArray name = asItLies ? QUrl::fromLocalFile(path).toEncoded() + "?immutable=1" : QFile::encodeName(path);
    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2(name.constData(), &handle, SQLITE_OPEN_READONLY | (asItLies ? SQLITE_OPEN_URI : 0), nullptr);
    if (rc != SQLITE_OK) {
        // The error is made while the handle is still open, as it is built from it; a failed open
        // can still return a handle, which has to be closed.
        const DatabaseError error = openRefusal(handle, rc, path);
        sqlite3_close_v2(handle);
        throw error;
    }
    return handle;
}

// An inode number is unique only within its device, so both are kept. Any failure of stat gives
// none, and a link is followed to its target.
std::optional<Identity> identityOf(const QString& path) {
    struct stat s {};
    if (::stat(QFile::encodeName(path).constData(), &s) != 0) return std::nullopt;
    return Identity{quint64(s.st_dev), quint64(s.st_ino)};
}

}  // namespace kit::sqlite::datafile
