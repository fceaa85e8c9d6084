#pragma once

#include <QString>
#include <QStringList>

// `tarvelo-db restore`: a data directory's database put back from a backup, with no old journal
// left to meet it.
namespace restore {

QString help();
int command(const QStringList& args);

}  // namespace restore
