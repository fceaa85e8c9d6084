#pragma once

#include <QString>
#include <QStringList>

// `tarvelo-db check`: the file's integrity and the store's own rules, which an older file or
// another program writing the file may have broken. Reads only; exit status 1 when anything is
// broken.
namespace check {

QString help();
int command(const QStringList& args);

// The last line of a check, and its exit status.
int verdict(int faults);

}  // namespace check
