/*
 * Decides where data lives and which engine serves it. useStore hands the kit the configuration
 * path, the schema and a connect function that picks PostgreSQL or SQLite by the form of the
 * location. pointAlias applies the same test when an alias is set, so a location is checked as the
 * kind it will later be opened as.
 */
#include "data/Store.h"

#include <QDir>
#include <QFileInfo>

#include "data/Schema.h"
#include "kit/store/Aliases.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/postgres/PgConnection.h"
#include "kit/store/sqlite/ScratchConnection.h"
#include "kit/store/sqlite/SqliteConnection.h"

using namespace Qt::StringLiterals;

namespace data {

// A variable set to nothing counts as unset. With XDG_CONFIG_HOME at /srv/cfg the result is
// /srv/cfg/tarvelo/engine.ini.
QString engineConfigPath() {
    const QString explicitPath = qEnvironmentVariable("TARVELO_ENGINE_CONFIG");
    if (!explicitPath.isEmpty()) return explicitPath;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + u"/.config"_s;
    return base + u"/tarvelo/engine.ini"_s;
}

namespace {

// A server's address names a database on the office's server; anything else a data directory.
std::unique_ptr<kit::Connection> connect(const kit::EngineSetup& setup, const QString& location, const QString& alias,
                                         kit::OpenMode mode) {
    return kit::postgres::isServerAddress(location) ? kit::postgres::connect(setup, location, alias, mode)
                                                    : kit::sqlite::connect(setup, location, alias, mode);
}

}  // namespace

void useStore(const QString& applicationName) {
    // The values are matched by position, so their order must follow the kit's structure; connect
    // is the chooser above.
    kit::setEngine({engineConfigPath(), kDatabaseFile, tables(), links(), connect, applicationName, kit::sqlite::scratch});
}

bool isServerAddress(const QString& location) { return kit::postgres::isServerAddress(location); }

// Every refusal is thrown before define is reached, which is what keeps the configuration
// unchanged on failure.
QString pointAlias(const QString& name, const QString& location) {
    if (location.isEmpty()) throw kit::DatabaseError(u"не указан каталог"_s);
    QString written = location;
    if (kit::postgres::isServerAddress(location)) {
        // Tested before decoding, so an address that carries a password gets the message about
        // passwords even if it is also unreadable.
        if (kit::postgres::carriesPassword(location))
            throw kit::DatabaseError(u"в адресе (или в файле служб pg_service.conf, который он называет) указан пароль: "
                                     u"%1. Псевдоним не изменён."_s.arg(kit::postgres::wherePasswordsGo()));
        // What the library cannot read may hold a password where no reading finds it.
        if (!kit::postgres::decodeAddress(location))
            throw kit::DatabaseError(u"адрес %1 не читается так, как его читает клиентская библиотека PostgreSQL. "
                                     u"Псевдоним не изменён."_s.arg(kit::postgres::shownAddress(location)));
    } else {
        // A relative path is resolved against the current directory, so the alias means the same
        // wherever a program starts: data given in /home/office becomes /home/office/data. A path
        // to a plain file fails the next test.
        written = QDir(location).absolutePath();
        if (!QFileInfo(written).isDir()) throw kit::DatabaseError(u"каталог %1 не существует"_s.arg(written));
    }
    kit::aliases::define(name, written);
    return written;
}

}  // namespace data
