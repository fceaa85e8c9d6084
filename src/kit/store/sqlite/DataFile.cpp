/*
 * Checks a database file in two stages. The first asks the file system alone and can run before a
 * connection exists; the second needs an open connection and compares the file's first bytes with
 * the engine's signature. Failures of both are thrown, whereas the question of writing is answered
 * with a text, so that the caller decides what a read-only place means.
 */
#include "kit/store/sqlite/DataFile.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include "kit/store/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace kit::sqlite::datafile {

QStringList filesOf(const QString& dataFile) {
    return {dataFile, dataFile + u"-journal"_s, dataFile + u"-wal"_s, dataFile + u"-shm"_s};
}

void checkPresent(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw DatabaseError(u"В каталоге %1 нет файла базы данных %2"_s.arg(info.absolutePath(), info.fileName()));
    if (!info.isReadable()) throw DatabaseError(u"Файл базы данных %1 нельзя прочитать: нет доступа"_s.arg(path));
    // SQLite opens a file of no bytes as a new, empty database, so the size has to be tested
    // before opening.
    if (info.size() == 0) throw DatabaseError(u"Файл %1 пуст: это не база данных. Файл не изменён."_s.arg(path));
}

void checkHeader(sqlite3* connection, const QString& path) {
    sqlite3_file* file = nullptr;
    char header[16] = {};
    // The engine's own file object is borrowed here, not owned: the connection closes it. Null
    // methods mean that no file is open behind it.
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        throw DatabaseError(u"Файл базы данных %1 нельзя прочитать"_s.arg(path));
    // A file shorter than the header reads as zeros beyond its end.
    const int rc = file->pMethods->xRead(file, header, sizeof header, 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        throw DatabaseError(u"Файл базы данных %1 нельзя прочитать: ошибка ввода-вывода"_s.arg(path));
    // The signature is 15 characters and a zero byte. The explicit length keeps that zero in the
    // comparison.
    if (QByteArray(header, sizeof header) != QByteArray("SQLite format 3\0", 16))
        throw DatabaseError(u"Файл %1 не является базой данных этой программы. Файл не изменён."_s.arg(path));
}

QString whyNotWritable(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo dir(file.absolutePath());
    // The engine keeps its journal beside the file, so the directory must take new files too.
    if (!dir.isWritable()) return u"каталог %1 открыт только для чтения"_s.arg(dir.absoluteFilePath());
    // A missing file is no obstacle in itself, since a writable directory lets it be created.
    if (file.exists() && !file.isWritable()) return u"файл %1 открыт только для чтения"_s.arg(path);
    return {};
}

}  // namespace kit::sqlite::datafile
