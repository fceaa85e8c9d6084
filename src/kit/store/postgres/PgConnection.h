#pragma once

#include <QString>
#include <memory>

#include "kit/store/Connection.h"
#include "kit/store/Engine.h"

// The office server: an alias names a database on a PostgreSQL server by its address.
namespace kit::postgres {

// Opens a session to the database at a server address; see Connector. An existing database must
// be the program's, of this version or newer.
std::unique_ptr<Connection> connect(const EngineSetup& setup, const QString& uri, const QString& alias, OpenMode mode);

}  // namespace kit::postgres
