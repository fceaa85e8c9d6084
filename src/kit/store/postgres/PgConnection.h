#pragma once

#include <QString>
#include <memory>

#include "kit/store/Connection.h"
#include "kit/store/Engine.h"
#include "kit/store/postgres/PgSchema.h"

// The office server: an alias names a database on a PostgreSQL server by its address.
namespace kit::postgres {

// Opens a session to the database at a server address; see Connector. An existing database must
// be the program's, of this version or newer.
std::unique_ptr<Connection> connect(const EngineSetup& setup, const QString& uri, const QString& alias, OpenMode mode);

// What a clerk's role may do with the office at a server address, given or taken back by the
// office's owner (see grantStatements); the database must be the program's, of this version.
// Throws DatabaseError when the role is missing, is the owner, or the caller is not the owner.
void grantRights(const EngineSetup& setup, const QString& uri, const QString& role, Access access);
void revokeRights(const EngineSetup& setup, const QString& uri, const QString& role);

}  // namespace kit::postgres
