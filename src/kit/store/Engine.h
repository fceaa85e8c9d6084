#pragma once

#include <QString>

#include "kit/store/Connection.h"
#include "kit/store/Schema.h"

namespace kit {

// What the program tells the store of itself before its first connection: the engine's
// configuration file, which maps aliases to where the data is, the name of the database file that
// a data directory holds, the tables and links the data must have, the engines that open it, and
// the name its sessions go by on a server, so that its administrator can tell them apart.
struct EngineSetup {
    QString configPath;
    QString databaseFile;
    QList<schema::Table> tables;
    QList<schema::Link> links;
    Connector connect;
    QString applicationName;
};

void setEngine(const EngineSetup& setup);
// Throws DatabaseError when the program has not set it up.
const EngineSetup& engine();

}  // namespace kit
