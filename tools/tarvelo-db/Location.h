#pragma once

#include <QString>
#include <optional>

// Where the office's data is, as a command line names it: a server's address as it is, a data
// directory made absolute.
QString locationOf(const QString& argument);
// The same, or the location of an alias by its name when no such directory is there.
QString locationOrAlias(const QString& argument);

// How a location is shown to the clerk: a server's address without a password.
QString shownLocation(const QString& location);

// For a command that works on a data file itself: a server's address is refused with what to do
// instead; none for anything else.
std::optional<QString> serverAddressRefused(const QString& command, const QString& argument);
// The data file of a data directory, checked to be there with no journal beside it that is not its
// own; throws DatabaseError saying why not.
QString dataFileIn(const QString& directory);
