#pragma once

#include <QString>

// Where this system keeps its data: the alias its cursors name, the database file of a data
// directory, and the engine configuration that maps the alias to that directory.
namespace data {

inline const QString kAlias = QStringLiteral("TARVELO");
inline const QString kDatabaseFile = QStringLiteral("tarvelo.sqlite");

// TARVELO_ENGINE_CONFIG when set, otherwise $XDG_CONFIG_HOME/tarvelo/engine.ini (~/.config by default).
QString engineConfigPath();

// Tells the store where the configuration is and what a data directory holds; read afresh at
// each call, so that a changed TARVELO_ENGINE_CONFIG takes effect. A server lists the sessions
// under the name given: the program's, unless a tool gives its own.
void useStore(const QString& applicationName = QStringLiteral("Tarvelo"));

// Whether a location is a server's address rather than a data directory.
bool isServerAddress(const QString& location);

// Points an alias at a data directory (made absolute, and there) or at a server's database by an
// address without a password, changing only the alias's line of the configuration. Returns the
// location as written; throws DatabaseError saying why, the configuration unchanged, when it is
// refused.
QString pointAlias(const QString& name, const QString& location);

}  // namespace data
