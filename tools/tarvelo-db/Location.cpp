#include "Location.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

#include "kit/store/Aliases.h"
#include "kit/store/Engine.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/sqlite/DataFile.h"

QString locationOf(const QString& argument) {
    return kit::postgres::isServerAddress(argument) ? argument : QDir(argument).absolutePath();
}

QString locationOrAlias(const QString& argument) {
    // An alias comes last: with an entry named office in the current directory, office means that
    // entry, and ./office is never looked up as an alias.
    if (!kit::postgres::isServerAddress(argument) && !argument.contains(u'/') && !QFileInfo::exists(argument))
        if (const auto aliased = kit::aliases::location(argument)) return *aliased;
    return locationOf(argument);
}

QString shownLocation(const QString& location) {
    return kit::postgres::isServerAddress(location) ? kit::postgres::shownAddress(location) : location;
}

std::optional<QString> serverAddressRefused(const QString& command, const QString& argument) {
    if (!kit::postgres::isServerAddress(argument)) return std::nullopt;
    return u"%1 работает с каталогом базы данных; база данных на сервере копируется в каталог "
           u"командой tarvelo-db copy АДРЕС КАТАЛОГ"_s.arg(command);
}

QString dataFileIn(const QString& directory) {
    const QString path = QDir(QDir(directory).absolutePath()).filePath(kit::engine().databaseFile);
    kit::sqlite::datafile::checkJournals(path);
    kit::sqlite::datafile::checkPresent(path);
    return path;
}
