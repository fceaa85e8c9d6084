#pragma once

#include <QString>

// `tarvelo-db check` of an office on a server: every table and column as the store makes them,
// every rule by its name and body, and the change ledger's counts, read in one moment without
// changing anything. The server's own checks keep the values; a check that went is a rule missing.
namespace check {

// Exit status 0 when sound, 1 when anything is broken.
int onServer(const QString& address);

}  // namespace check
