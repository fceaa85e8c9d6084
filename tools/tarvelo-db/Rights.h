#pragma once

#include <QString>
#include <QStringList>

// The commands with which an office's owner gives a clerk's role on the server what the program
// needs, and takes it back.
namespace rights {

QString grantHelp();
int grant(const QStringList& args);

QString revokeHelp();
int revoke(const QStringList& args);

}  // namespace rights
