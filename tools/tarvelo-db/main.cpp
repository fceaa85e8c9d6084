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
#include "Interruption.h"
#include "Location.h"
#include "Office.h"
#include "Restore.h"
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

// The file's path is filled in at each use, because this constant is built before main has set up
// the store.
const QString kAliasHelp =
    u"tarvelo-db alias ИМЯ КАТАЛОГ|АДРЕС\n"
    u"Определяет псевдоним ИМЯ для каталога с базой данных или для базы данных на сервере PostgreSQL\n"
    u"по её адресу (postgresql://пользователь@сервер/база), или меняет его. Пароля в адресе (и в\n"
    u"службе, которую он называет) быть не должно: его берут из файла ~/.pgpass (или PGPASSFILE).\n"
    u"Настройка хранится в файле %1."_s;

const QString kAliasesHelp = u"tarvelo-db aliases\nПеречисляет псевдонимы и их каталоги из файла %1."_s;

// Defines or moves an alias and prints it as it now stands. Nothing is written until the number of
// words, the name and the location have passed their tests.
int alias(const QStringList& args) {
    if (args.size() != 2)
        return badArguments(u"нужны имя псевдонима и каталог"_s, kAliasHelp.arg(kit::engine().configPath));
    const QString& name = args[0];
    // A name that reads as an option ("--demo") is a mistyped command line, not a name.
    static const QRegularExpression valid(u"^[^\\s=\\[\\];#\\-][^\\s=\\[\\];#]*$"_s);
    // The dash is barred only in front, so "office-2" passes while "-office", "a=b", a name with a
    // space and an empty name do not.
    if (!valid.match(name).hasMatch())
        return badArguments(u"недопустимое имя псевдонима «%1»"_s.arg(name), kAliasHelp.arg(kit::engine().configPath));
    if (args[1].isEmpty()) return badArguments(u"пустое имя каталога"_s, kAliasHelp.arg(kit::engine().configPath));
    // From here on the location that pointAlias returns is used rather than the word typed, so the
    // line printed and the test for the file speak of the same place.
    const QString dir = data::pointAlias(name, args[1]);
    out(u"%1=%2"_s.arg(name, dir));
    // A server's address has no folder to look into, so the test for a database file is for
    // directories only.
    if (kit::postgres::isServerAddress(dir)) return 0;
    // A missing database file earns a warning and not a failure: the alias is already defined, and
    // it may well be named before `create` makes the file. The status stays 0.
    if (!QFileInfo::exists(QDir(dir).filePath(data::kDatabaseFile)))
        err(u"tarvelo-db: внимание: в каталоге %1 нет файла базы данных %2 (её создаёт tarvelo-db create %1)"_s.arg(
            dir, data::kDatabaseFile));
    return 0;
}

int listAliases(const QStringList& args) {
    if (!args.isEmpty()) return badArguments(u"лишние аргументы"_s, kAliasesHelp.arg(kit::engine().configPath));
    // No configuration file yet is an ordinary state, answered with a message and status 0.
    if (!kit::aliases::configExists()) {
        out(u"Файла настройки %1 ещё нет: псевдонимы не определены."_s.arg(kit::engine().configPath));
        return 0;
    }
    // A password written into the file by hand is not shown.
    for (const auto& [name, location] : kit::aliases::all()) out(u"%1=%2"_s.arg(name, shownLocation(location)));
    return 0;
}

// Each command's usage is the first line of its help: the same words in its help, in the list of
// commands and after a command line that does not fit.
struct Command {
    QString name;
    QString summary;
    // A function and not a text, since some helps contain the configuration path, known only when
    // the store is set up. Its first line must be the usage, as usage() cuts the help there.
    std::function<QString()> help;
    // Receives the words after the command's name and returns the exit status; failures may also
    // leave it as exceptions, which main turns into messages.
    std::function<int(const QStringList&)> run;
};

// Built at the first call and kept, so each call refers to the same list. main depends on that: it
// takes begin() and end() from separate calls and holds an iterator into the list while the
// command runs. The order here is the order in the usage text, and a new command needs only a new
// entry.
const QList<Command>& commands() {
    static const QList<Command> all = {
        {u"create"_s, u"создать базу данных с пятью пустыми таблицами"_s, office::createHelp, office::create},
        {u"upgrade"_s, u"привести базу данных прежней версии к этой"_s, office::upgradeHelp, office::upgrade},
        {u"copy"_s, u"скопировать офис, например из каталога на сервер"_s, office::copyHelp, office::copy},
        {u"grant"_s, u"дать роли клерка права на офис на сервере"_s, rights::grantHelp, rights::grant},
        {u"revoke"_s, u"забрать у роли права на офис"_s, rights::revokeHelp, rights::revoke},
        {u"alias"_s, u"определить псевдоним"_s, [] { return kAliasHelp.arg(kit::engine().configPath); }, alias},
        {u"aliases"_s, u"перечислить псевдонимы"_s, [] { return kAliasesHelp.arg(kit::engine().configPath); },
         listAliases},
        {u"import"_s, u"перенести таблицы Paradox в новую базу данных"_s, import::help, import::command},
        {u"backup"_s, u"записать проверенную копию базы данных, пока с ней работают"_s, backup::help, backup::command},
        {u"restore"_s, u"восстановить базу данных каталога из резервной копии"_s, restore::help, restore::command},
        {u"check"_s, u"проверить целостность и правила базы данных"_s, check::help, check::command},
        {u"export"_s, u"выгрузить таблицу в CSV для электронных таблиц"_s, exporting::help, exporting::command},
    };
    return all;
}

QString usage() {
    QStringList lines{u"Использование:"_s};
    // Section 0 up to the first line break is the usage line: for grant it is "tarvelo-db grant
    // АДРЕС РОЛЬ [--read-only]", with the summary indented beneath.
    for (const Command& c : commands()) lines += {u"  "_s + c.help().section(u'\n', 0, 0), u"      "_s + c.summary};
    lines += {u"Справка по команде: tarvelo-db КОМАНДА --help; версия: tarvelo-db --version"_s};
    return lines.join(u'\n');
}

}  // namespace

// Finds the command named by the first word, runs it with the rest and returns its status: 2 for a
// command line that does not fit, 1 for a failure that arrives as an exception, otherwise what the
// command itself returns.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tool::removeOnInterruption();
    // The store is set before any answer is given, because even the plain usage text asks
    // kit::engine() for the configuration path.
    data::useStore();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return badArguments(u"не указана команда"_s, usage());
    const QString name = args.takeFirst();
    // These words count as the tool's own options only in first place; after a command's name,
    // --help is about that command and --version is left to it.
    if (name == u"--help"_s || name == u"-h"_s) {
        out(usage());
        return 0;
    }
    if (name == u"--version"_s) {
        out(u"tarvelo-db " TARVELO_VERSION ""_s);
        return 0;
    }
    const auto command =
        std::find_if(commands().begin(), commands().end(), [&](const Command& c) { return c.name == name; });
    if (command == commands().end()) return badArguments(u"неизвестная команда %1"_s.arg(name), usage());
    // A server lists the tool's session under the command it runs.
    data::useStore(u"tarvelo-db "_s + command->name);
    // A request for help anywhere among the words wins over the rest, so `restore --help` restores
    // nothing, and even a command line with other mistakes gets its help and status 0.
    if (args.contains(u"--help"_s) || args.contains(u"-h"_s)) {
        out(command->help());
        return 0;
    }
    // Commands need not catch the store's errors themselves. kit::DatabaseError comes first
    // because it carries its own text for the user; other standard exceptions give only what(),
    // read here as UTF-8. Both messages go to standard error, so redirected results stay free of
    // them.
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
