#include "Restore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "Interruption.h"
#include "Leftovers.h"
#include "Location.h"
#include "NewFile.h"
#include "SqliteFile.h"
#include "ToolOutput.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/SqlText.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/sqlite/DataFile.h"

using namespace Qt::StringLiterals;

namespace restore {

namespace {

[[noreturn]] void refuse(const QString& text) { throw kit::DatabaseError(text); }

// The processes other than this one that hold a lock on any of the files, as the kernel lists
// them: every connection of the engine keeps one on the data file and one on its log's index.
int holders(const QStringList& files) {
    QSet<QString> ids;
    for (const QString& f : files) {
        struct stat s {};
        if (::stat(QFile::encodeName(f).constData(), &s) == 0)
            ids.insert(QString::asprintf("%02x:%02x:%lu", major(s.st_dev), minor(s.st_dev), (unsigned long)s.st_ino));
    }
    // The kernel's file has no size to read up to, so it is read line by line.
    FILE* locks = ids.isEmpty() ? nullptr : std::fopen("/proc/locks", "re");
    if (!locks) return 0;
    QSet<QString> pids;
    char* line = nullptr;
    size_t capacity = 0;
    while (::getline(&line, &capacity, locks) > 0) {
        const QStringList fields = QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
        // "1: POSIX  ADVISORY  READ 16920 fe:00:10954745 128 128"; a waiting request has "->" after its number.
        const qsizetype at = fields.value(1) == u"->"_s ? 1 : 0;
        if (fields.size() < at + 6 || !ids.contains(fields[at + 5])) continue;
        if (fields[at + 4] != QString::number(::getpid())) pids.insert(fields[at + 4]);
    }
    std::free(line);
    std::fclose(locks);
    return int(pids.size());
}

[[noreturn]] void refuseHeld(const QString& file, int programs) {
    refuse(u"С базой данных %1 работают программы (%2). Закройте их и повторите; ничего не изменено."_s.arg(file).arg(
        programs));
}

// The backup as a database of this program's: a sound file with every table and field.
void checkBackup(const QString& copy, const QString& shownName) {
    SqliteFile file(copy, SqliteFile::Access::ReadOnly);
    if (const QStringList found = file.damage(); !found.isEmpty())
        refuse(u"копия %1 не прошла проверку целостности (%2); ничего не изменено"_s.arg(shownName, found.first()));
    for (const kit::schema::Table& t : kit::engine().tables) {
        QStringList present;
        for (const QVariantList& row :
             file.rows(u"SELECT name FROM pragma_table_info(%1)"_s.arg(kit::sql::literal(t.name))))
            present.append(row[0].toString().toLower());
        if (present.isEmpty())
            refuse(u"в %1 нет таблицы %2: это не копия базы данных этой программы; ничего не изменено"_s.arg(shownName,
                                                                                                             t.name));
        for (const kit::schema::Column& c : t.columns)
            if (!present.contains(c.name.toLower()))
                refuse(u"в таблице %1 копии %2 нет поля %3; ничего не изменено"_s.arg(t.name, shownName, c.name));
    }
}

// The data file held alone: its log ended into it (the engine would replay it onto whatever file
// bore the name next), and every other program kept out until the connection closes. A file the
// engine cannot read at all (a damaged one, which is why one restores) is held by nobody when the
// kernel lists no lock on it, and is then moved aside as it is.
std::unique_ptr<SqliteFile> soleHold(const QString& path) {
    const QStringList files = kit::sqlite::datafile::filesOf(path);
    try {
        auto file = std::make_unique<SqliteFile>(path, SqliteFile::Access::ReadWrite);
        sqlite3_busy_timeout(file->handle(), 0);
        // The engine keeps the log, and says so, while another connection has the file open.
        if (file->rows(u"PRAGMA journal_mode = DELETE"_s).value(0).value(0).toString() != u"delete"_s)
            refuseHeld(path, std::max(1, holders(files)));
        file->exec(u"PRAGMA locking_mode = EXCLUSIVE"_s);
        file->exec(u"BEGIN EXCLUSIVE"_s);
        return file;
    } catch (const kit::DatabaseError& e) {
        if (const int programs = holders(files)) refuseHeld(path, programs);
        if (e.text().contains(u"занята другой программой"_s)) refuseHeld(path, 1);
        tool::err(u"tarvelo-db: прежний файл не открылся (%1); он сохраняется как есть"_s.arg(e.text()));
        return nullptr;
    }
}

QStringList restoreInto(const QString& backup, const QString& directory) {
    const QString dataFile = QDir(directory).filePath(kit::engine().databaseFile);
    const QStringList files = kit::sqlite::datafile::filesOf(dataFile);
    tool::removeLeftovers(directory);

    // The backup is copied beside the data file and checked there: the file named is never moved or
    // opened, so it stays a backup, and nothing is changed until the copy is known to be sound.
    const QString copy = tool::temporaryName(dataFile);
    QStringList copyFiles = kit::sqlite::datafile::filesOf(copy);
    std::reverse(copyFiles.begin(), copyFiles.end());
    const tool::RemovedOnInterruption interrupted(copyFiles);
    const auto removeCopy = [&] {
        for (const QString& f : copyFiles) QFile::remove(f);
    };
    try {
        QFile::remove(copy);
        if (!QFile::copy(backup, copy)) refuse(u"копия %1 не скопирована в %2"_s.arg(backup, directory));
        // On disk before it can take the data file's name.
        if (QFile written(copy); !written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0)
            refuse(u"копия %1 не записана в %2"_s.arg(backup, directory));
        checkBackup(copy, backup);
        // A read-only look leaves the log's empty files; the copy takes its name without them.
        for (const QString& f : copyFiles.mid(0, 3)) QFile::remove(f);
        syncFolder(directory);

        const QString aside =
            u"%1.before-restore-%2"_s.arg(dataFile, QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s));
        std::unique_ptr<SqliteFile> hold;
        QStringList kept;
        // A program between two reads holds no lock the engine would respect on the data file, only
        // on the log's index; the kernel's list shows both.
        if (const int programs = holders(files)) refuseHeld(dataFile, programs);
        if (QFileInfo::exists(dataFile)) hold = soleHold(dataFile);
        // The old file and whatever journals are left of it go aside under one name, and the copy
        // takes its place, with no interruption between.
        const tool::InterruptionsHeld together;
        for (const QString& f : files) {
            if (!QFileInfo::exists(f) && !QFileInfo(f).isSymLink()) continue;
            const QString target = aside + f.mid(dataFile.size());
            if (const QString why = moveNoReplace(f, target); !why.isEmpty())
                refuse(u"файл %1 не переименован в %2: %3"_s.arg(f, target, why));
            kept.append(target);
        }
        if (const QString why = moveNoReplace(copy, dataFile); !why.isEmpty())
            refuse(u"копия не перенесена в %1: %2"_s.arg(dataFile, why));
        removeCopy();
        return kept;
    } catch (...) {
        removeCopy();
        throw;
    }
}

}  // namespace

QString help() {
    return u"tarvelo-db restore ФАЙЛ КАТАЛОГ|ПСЕВДОНИМ\n"
           u"Восстанавливает базу данных каталога из резервной копии ФАЙЛ (её пишет tarvelo-db backup).\n"
           u"Копия сначала проверяется на целостность и на то, что это база данных этой программы.\n"
           u"Пока с базой данных работает хоть одна программа, ничего не делается. Прежний файл вместе\n"
           u"с его журналами сохраняется рядом как tarvelo.sqlite.before-restore-ДАТА-ВРЕМЯ, так что\n"
           u"ни один старый журнал не попадёт в восстановленную базу данных. ФАЙЛ остаётся как был.\n"
           u"Базу данных на сервере восстанавливают командой tarvelo-db copy КАТАЛОГ АДРЕС."_s;
}

int command(const QStringList& args) {
    for (const QString& a : args)
        if (a.startsWith(u'-')) return tool::badArguments(u"неизвестный ключ %1"_s.arg(a), help());
    if (args.size() != 2) return tool::badArguments(u"нужны файл резервной копии и каталог"_s, help());
    if (args.contains(QString())) return tool::badArguments(u"пустое имя"_s, help());
    const QString backup = QFileInfo(args[0]).absoluteFilePath();
    const QString directory = locationOrAlias(args[1]);
    if (kit::postgres::isServerAddress(directory))
        return tool::badArguments(
            u"базу данных на сервере восстанавливают копированием: положите копию как %1 в каталог и "
            u"выполните tarvelo-db copy КАТАЛОГ %2"_s.arg(kit::engine().databaseFile, shownLocation(directory)),
            help());
    if (!QFileInfo(backup).isFile()) refuse(u"файла %1 нет"_s.arg(backup));
    if (!QFileInfo(directory).isDir()) refuse(u"каталог %1 не существует"_s.arg(directory));
    const QString dataFile = QDir(directory).filePath(kit::engine().databaseFile);
    if (QFileInfo(dataFile).exists() &&
        QFileInfo(dataFile).canonicalFilePath() == QFileInfo(backup).canonicalFilePath())
        refuse(u"%1 — это сам файл базы данных каталога %2"_s.arg(backup, directory));
    for (const QString& journal : kit::sqlite::datafile::filesOf(backup).mid(1))
        if (QFileInfo::exists(journal))
            refuse(
                u"рядом с %1 лежит журнал %2: это база данных, с которой работают, а не резервная копия; "
                u"сделайте копию командой tarvelo-db backup"_s.arg(backup, journal));

    const QStringList kept = restoreInto(backup, directory);
    tool::out(u"База данных каталога %1 восстановлена из копии %2"_s.arg(directory, backup));
    tool::out(u"Проверка целостности копии: в порядке"_s);
    if (kept.isEmpty()) tool::out(u"Прежнего файла базы данных не было."_s);
    for (const QString& file : kept) tool::out(u"Прежний файл сохранён как %1"_s.arg(file));
    return 0;
}

}  // namespace restore
