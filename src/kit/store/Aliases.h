#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The engine's configuration: aliases naming where data is (a data directory, a server's address),
// kept in the INI file that the engine setup names, under [Aliases]. A file that exists but cannot be read or is not an
// INI file is refused with DatabaseError, never taken for an empty one.
namespace kit::aliases {

bool configExists();

// Every alias with its location, in file order; none when there is no file yet.
QList<std::pair<QString, QString>> all();

// The location of an alias, its name matched without regard to letter case.
std::optional<QString> location(const QString& name);

// Defines or redefines an alias by changing its one line (or adding one to [Aliases]), every other
// byte of the file kept; the file is replaced whole, never half written. A location with a control
// character, or with blanks at either end, is refused.
void define(const QString& name, const QString& location);

}  // namespace kit::aliases
