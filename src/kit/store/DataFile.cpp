/*
 * Examines a database file through the file system alone, without starting the engine. One
 * function throws at the first test that fails; the other returns its reason as text and leaves
 * the decision to the caller.
 */
#include "kit/store/DataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "kit/store/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace kit::datafile {

void check(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw DatabaseError(u"В каталоге %1 нет файла базы данных %2"_s.arg(info.absolutePath(), info.fileName()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(u"Файл базы данных %1 нельзя прочитать: %2"_s.arg(path, file.errorString()));
    const QByteArray header = file.read(16);
    // An empty file would fail the header comparison too; testing it first gives it its own
    // message.
    if (info.size() == 0) throw DatabaseError(u"Файл %1 пуст: это не база данных. Файл не изменён."_s.arg(path));
    // The length is given because the header's sixteenth byte is a null. A shorter file yields
    // fewer bytes and is refused here.
    if (header != QByteArray("SQLite format 3\0", 16))
        throw DatabaseError(u"Файл %1 не является базой данных этой программы. Файл не изменён."_s.arg(path));
}

QString whyNotWritable(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo dir(file.absolutePath());
    // The engine keeps its journal beside the file, so the directory must take new files too.
    if (!dir.isWritable()) return u"каталог %1 открыт только для чтения"_s.arg(dir.absoluteFilePath());
    // A file that does not exist yet is no obstacle.
    if (file.exists() && !file.isWritable()) return u"файл %1 открыт только для чтения"_s.arg(path);
    return {};
}

}  // namespace kit::datafile
