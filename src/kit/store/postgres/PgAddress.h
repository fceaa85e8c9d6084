#pragma once

#include <QString>

// A server's address as an alias or a command line gives it: a libpq connection URI.
namespace kit::postgres {

// "postgresql://…" or "postgres://…"; anything else names a data directory.
bool isServerAddress(const QString& location);
// The address as the server's client library reads it: its scheme in lower case.
QString readableAddress(const QString& uri);
// Whether the address carries a password (or a client key's), which the program never keeps nor
// shows.
bool carriesPassword(const QString& uri);
// The address as messages show it: a password, were there one, left out.
QString shownAddress(const QString& uri);
// Where passwords go instead, for the message that refuses one.
QString wherePasswordsGo();

}  // namespace kit::postgres
