#pragma once

#include <QString>

// Where the office's data is, as a command line names it: a server's address as it is, a data
// directory made absolute.
QString locationOf(const QString& argument);
// The same, or the location of an alias by its name when no such directory is there.
QString locationOrAlias(const QString& argument);

// How a location is shown to the clerk: a server's address without a password.
QString shownLocation(const QString& location);
