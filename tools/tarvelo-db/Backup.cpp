#include "Backup.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include "Location.h"
#include "NewFile.h"
#include "Progress.h"
#include "SqliteFile.h"
#include "ToolOutput.h"

using namespace Qt::StringLiterals;

namespace backup {

namespace {

constexpr int kPagesPerStep = 256;

// The engine's online copy, page by page, inside one read transaction: every step copies the same
// moment of the file, and the programs writing it go on committing meanwhile (their commits wait
// in the engine's log until the copy ends), so the copy holds every commit made before it began.
void copyPages(const QString& source, const QString& target) {
    SqliteFile from(source, SqliteFile::Access::ReadOnly);
    from.exec(u"BEGIN"_s);
    from.rows(u"SELECT count(*) FROM sqlite_schema"_s);  // the moment is taken at the first read
    SqliteFile to(target, SqliteFile::Access::ReadWrite);
    sqlite3_backup* copy = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!copy) to.fail();
    Progress progress;
    const QString label = u"Копирование страниц"_s;
    int rc;
    do {
        rc = sqlite3_backup_step(copy, kPagesPerStep);
        const int total = sqlite3_backup_pagecount(copy);
        progress.show(label, total - sqlite3_backup_remaining(copy), total);
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE) to.fail();
}

}  // namespace

QString help() {
    return u"tarvelo-db backup КАТАЛОГ|ПСЕВДОНИМ ФАЙЛ\n"
           u"Записывает в ФАЙЛ копию базы данных каталога, пока программы с ней работают: в копии\n"
           u"всё, что записано до её начала. Программам копия не мешает. Копия сначала пишется\n"
           u"под временным именем рядом с ФАЙЛОМ, проверяется на целостность и только потом\n"
           u"получает своё имя. Существующий ФАЙЛ не перезаписывается: укажите новое имя\n"
           u"(например, с датой) или удалите старую копию сами."_s;
}

int command(const QStringList& args) {
    for (const QString& a : args)
        if (a.startsWith(u'-')) return tool::badArguments(u"неизвестный ключ %1"_s.arg(a), help());
    if (args.size() != 2) return tool::badArguments(u"нужны каталог базы данных и файл копии"_s, help());
    if (args[0].isEmpty() || args[1].isEmpty()) return tool::badArguments(u"пустое имя"_s, help());
    const QString location = locationOrAlias(args[0]);
    if (const auto refused = serverAddressRefused(u"backup"_s, location)) return tool::badArguments(*refused, help());
    const QString source = dataFileIn(location);
    NewFile target(args[1]);
    QElapsedTimer timer;
    timer.start();
    copyPages(source, target.temporaryPath());
    // The copy is faithful to what it copied, so only its structure is checked.
    if (const QStringList found = SqliteFile(target.temporaryPath(), SqliteFile::Access::ReadWrite).damage();
        !found.isEmpty()) {
        tool::err(u"tarvelo-db: копия не прошла проверку целостности и не сохранена:"_s);
        for (const QString& line : found) tool::err(u"  "_s + line);
        tool::err(u"Файл базы данных, вероятно, повреждён; подробности покажет tarvelo-db check %1"_s.arg(args[0]));
        return tool::kFailed;
    }
    target.moveIn();
    const QLocale russian(QLocale::Russian);
    const qint64 size = QFileInfo(target.path()).size();
    tool::out(u"Резервная копия %1 записана в %2"_s.arg(source, target.path()));
    tool::out(u"Размер: %1 (%2 байт)"_s.arg(russian.formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat),
                                            russian.toString(size)));
    tool::out(u"Проверка целостности копии: в порядке"_s);
    tool::out(tool::timeTaken(timer.elapsed()));
    return 0;
}

}  // namespace backup
