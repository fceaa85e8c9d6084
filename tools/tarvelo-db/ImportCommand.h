#pragma once

#include <QString>
#include <QStringList>

// `tarvelo-db import`: its help text and the command itself, which returns the exit status.
namespace import {

QString help();
int command(const QStringList& args);

}  // namespace import
