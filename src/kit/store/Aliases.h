#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The engine's configuration: aliases naming data directories, kept in the INI file that the
// engine setup names, under [Aliases].
namespace kit::aliases {

// Every alias with its directory, in file order.
QList<std::pair<QString, QString>> all();

// The directory of an alias, its name matched without regard to letter case.
std::optional<QString> directory(const QString& name);

// Defines or redefines an alias; other lines of the file are kept.
// Throws std::runtime_error when the file cannot be written.
void define(const QString& name, const QString& directory);

}  // namespace kit::aliases
