#pragma once

#include <QString>
#include <QStringList>

// The commands that make an office's tables, bring them up to this version, and copy them between
// any two places they may live (data directories, servers).
namespace office {

QString createHelp();
int create(const QStringList& args);

QString upgradeHelp();
int upgrade(const QStringList& args);

QString copyHelp();
int copy(const QStringList& args);

}  // namespace office
