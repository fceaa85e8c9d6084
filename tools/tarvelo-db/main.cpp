// tarvelo-db: the engine's configuration (aliases) and the office's data: create, upgrade, copy,
// import, back up, check and export.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "Backup.h"
#include "Check.h"
#include "Export.h"
#include "ImportCommand.h"
#include "Location.h"
#include "Office.h"
#include "Rights.h"
#include "ToolOutput.h"
#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/postgres/PgAddress.h"

using namespace Qt::StringLiterals;

namespace {

using tool::badArguments;
using tool::err;
using tool::kFailed;
using tool::out;

const QString kUsage =
    u"Использование:\n"
    u"  tarvelo-db create КАТАЛОГ|АДРЕС [--demo]\n"
    u"                                        создать базу данных с пятью пустыми таблицами\n"
    u"  tarvelo-db upgrade КАТАЛОГ|АДРЕС      привести базу данных прежней версии к этой\n"
    u"  tarvelo-db copy ОТКУДА КУДА           скопировать офис, например из каталога на сервер\n"
    u"  tarvelo-db grant АДРЕС РОЛЬ [--read-only]\n"
    u"                                        дать роли клерка права на офис на сервере\n"
    u"  tarvelo-db revoke АДРЕС РОЛЬ          забрать у роли права на офис\n"
    u"  tarvelo-db alias ИМЯ КАТАЛОГ|АДРЕС    определить псевдоним\n"
    u"  tarvelo-db aliases                    перечислить псевдонимы\n"
    u"  tarvelo-db import ИСТОЧНИК КАТАЛОГ [--codepage КП] [--skip-bad-rows]\n"
    u"                                        перенести таблицы Paradox в новую базу данных\n"
    u"  tarvelo-db backup КАТАЛОГ ФАЙЛ        записать проверенную копию базы данных, пока с ней работают\n"
    u"  tarvelo-db check КАТАЛОГ|АДРЕС        проверить целостность и правила базы данных\n"
    u"  tarvelo-db export КАТАЛОГ ТАБЛИЦА [ФАЙЛ] [--excel]\n"
    u"                                        выгрузить таблицу в CSV для электронных таблиц\n"
    u"Справка по команде: tarvelo-db КОМАНДА --help"_s;

const QString kAliasHelp =
    u"tarvelo-db alias ИМЯ КАТАЛОГ|АДРЕС\n"
    u"Определяет псевдоним ИМЯ для каталога с базой данных или для базы данных на сервере PostgreSQL\n"
    u"по её адресу (postgresql://пользователь@сервер/база), или меняет его. Пароля в адресе (и в\n"
    u"службе, которую он называет) быть не должно: его берут из файла ~/.pgpass (или PGPASSFILE).\n"
    u"Настройка хранится в файле %1."_s;

const QString kAliasesHelp = u"tarvelo-db aliases\nПеречисляет псевдонимы и их каталоги из файла %1."_s;

int alias(const QStringList& args) {
    if (args.size() != 2)
        return badArguments(u"нужны имя псевдонима и каталог"_s, kAliasHelp.arg(kit::engine().configPath));
    const QString& name = args[0];
    // A name that reads as an option ("--demo") is a mistyped command line, not a name.
    static const QRegularExpression valid(u"^[^\\s=\\[\\];#\\-][^\\s=\\[\\];#]*$"_s);
    if (!valid.match(name).hasMatch())
        return badArguments(u"недопустимое имя псевдонима «%1»"_s.arg(name), kAliasHelp.arg(kit::engine().configPath));
    if (args[1].isEmpty()) return badArguments(u"пустое имя каталога"_s, kAliasHelp.arg(kit::engine().configPath));
    if (kit::postgres::isServerAddress(args[1])) {
        if (kit::postgres::carriesPassword(args[1])) {
            err(u"tarvelo-db: в адресе (или в файле служб pg_service.conf, который он называет) указан пароль: %1. "
                u"Псевдоним не изменён."_s.arg(kit::postgres::wherePasswordsGo()));
            return kFailed;
        }
        // What the library cannot read may hold a password where no reading finds it.
        if (!kit::postgres::decodeAddress(args[1])) {
            err(u"tarvelo-db: адрес %1 не читается так, как его читает клиентская библиотека PostgreSQL. Псевдоним "
                u"не изменён."_s.arg(kit::postgres::shownAddress(args[1])));
            return kFailed;
        }
        kit::aliases::define(name, args[1]);
        out(u"%1=%2"_s.arg(name, args[1]));
        return 0;
    }
    const QString dir = QDir(args[1]).absolutePath();
    if (!QFileInfo(dir).isDir()) {
        err(u"tarvelo-db: каталог %1 не существует"_s.arg(dir));
        return kFailed;
    }
    kit::aliases::define(name, dir);
    out(u"%1=%2"_s.arg(name, dir));
    if (!QFileInfo::exists(QDir(dir).filePath(data::kDatabaseFile)))
        err(u"tarvelo-db: внимание: в каталоге %1 нет файла базы данных %2 (её создаёт tarvelo-db create %1)"_s.arg(
            dir, data::kDatabaseFile));
    return 0;
}

int listAliases(const QStringList& args) {
    if (!args.isEmpty()) return badArguments(u"лишние аргументы"_s, kAliasesHelp.arg(kit::engine().configPath));
    if (!kit::aliases::configExists()) {
        out(u"Файла настройки %1 ещё нет: псевдонимы не определены."_s.arg(kit::engine().configPath));
        return 0;
    }
    // A password written into the file by hand is not shown.
    for (const auto& [name, location] : kit::aliases::all()) out(u"%1=%2"_s.arg(name, shownLocation(location)));
    return 0;
}

struct Command {
    QString name;
    std::function<QString()> help;
    std::function<int(const QStringList&)> run;
};

const QList<Command>& commands() {
    static const QList<Command> all = {
        {u"create"_s, office::createHelp, office::create},
        {u"upgrade"_s, office::upgradeHelp, office::upgrade},
        {u"copy"_s, office::copyHelp, office::copy},
        {u"grant"_s, rights::grantHelp, rights::grant},
        {u"revoke"_s, rights::revokeHelp, rights::revoke},
        {u"alias"_s, [] { return kAliasHelp.arg(kit::engine().configPath); }, alias},
        {u"aliases"_s, [] { return kAliasesHelp.arg(kit::engine().configPath); }, listAliases},
        {u"import"_s, import::help, import::command},
        {u"backup"_s, backup::help, backup::command},
        {u"check"_s, check::help, check::command},
        {u"export"_s, exporting::help, exporting::command},
    };
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    data::useStore();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return badArguments(u"не указана команда"_s, kUsage);
    const QString name = args.takeFirst();
    if (name == u"--help"_s || name == u"-h"_s) {
        out(kUsage);
        return 0;
    }
    const auto command =
        std::find_if(commands().begin(), commands().end(), [&](const Command& c) { return c.name == name; });
    if (command == commands().end()) return badArguments(u"неизвестная команда %1"_s.arg(name), kUsage);
    // A server lists the tool's session under the command it runs.
    data::useStore(u"tarvelo-db "_s + command->name);
    if (args.contains(u"--help"_s) || args.contains(u"-h"_s)) {
        out(command->help());
        return 0;
    }
    try {
        return command->run(args);
    } catch (const kit::DatabaseError& e) {
        err(u"tarvelo-db: "_s + e.text());
        return kFailed;
    } catch (const std::exception& e) {
        err(u"tarvelo-db: "_s + QString::fromUtf8(e.what()));
        return kFailed;
    }
}
