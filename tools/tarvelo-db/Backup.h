#pragma once

#include <QString>
#include <QStringList>

// `tarvelo-db backup`: a checked copy of a data directory's database, taken while programs write it.
namespace backup {

QString help();
int command(const QStringList& args);

}  // namespace backup
