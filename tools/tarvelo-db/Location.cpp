#include "Location.h"

#include <QDir>
#include <QFileInfo>

#include "kit/store/Aliases.h"
#include "kit/store/postgres/PgAddress.h"

QString locationOf(const QString& argument) {
    return kit::postgres::isServerAddress(argument) ? argument : QDir(argument).absolutePath();
}

QString locationOrAlias(const QString& argument) {
    if (!kit::postgres::isServerAddress(argument) && !argument.contains(u'/') && !QFileInfo::exists(argument))
        if (const auto aliased = kit::aliases::location(argument)) return *aliased;
    return locationOf(argument);
}

QString shownLocation(const QString& location) {
    return kit::postgres::isServerAddress(location) ? kit::postgres::shownAddress(location) : location;
}
