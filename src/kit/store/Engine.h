#pragma once

#include <QString>
#include <memory>

#include "kit/store/Connection.h"
#include "kit/store/TableDesign.h"

namespace kit {

// What the program tells the store of itself before its first connection: the engine's
// configuration file, which maps aliases to where the data is, the name of the database file that
// a data directory holds, the tables and links the data must have, the engines that open it, and
// the name its sessions go by on a server, so that its administrator can tell them apart. An engine
// is given the setup when it connects and reads nothing of the program's otherwise.
struct EngineSetup {
    QString configPath;
    QString databaseFile;
    QList<schema::Table> tables;
    QList<schema::Link> links;
    Connector connector;
    QString applicationName;

    std::unique_ptr<Connection> connect(const QString& location, const QString& alias, OpenMode mode) const {
        return connector(*this, location, alias, mode);
    }
};

void setEngine(const EngineSetup& setup);
// Throws DatabaseError when the program has not set it up.
const EngineSetup& engine();

}  // namespace kit
