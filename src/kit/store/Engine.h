#pragma once

#include <QString>
#include <memory>

#include "kit/store/Connection.h"
#include "kit/store/TableDesign.h"

namespace kit {

// What the program tells the store of itself before its first connection: the engine's
// configuration file, which maps aliases to where the data is, the name of the database file that
// a data directory holds, the tables and links the data must have, the engines that open it, the
// name its sessions go by on a server, so that its administrator can tell them apart, and where the
// results go that a connection cannot keep. An engine is given the setup when it connects and reads
// nothing of the program's otherwise.
struct EngineSetup {
    QString configPath;
    QString databaseFile;
    QList<schema::Table> tables;
    QList<schema::Link> links;
    Connector connector;
    QString applicationName;
    // A private temporary database for what a connection cannot keep itself (a server's standby
    // makes no table for a query's result), gone when it closes.
    std::function<std::unique_ptr<Connection>()> scratch;

    std::unique_ptr<Connection> connect(const QString& location, const QString& alias, OpenMode mode) const {
        return connector(*this, location, alias, mode);
    }
};

void setEngine(const EngineSetup& setup);
// Throws DatabaseError when the program has not set it up.
const EngineSetup& engine();

}  // namespace kit
