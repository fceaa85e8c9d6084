#pragma once

#include <QString>

#include "kit/store/SchemaBuilder.h"

namespace kit {

// What the program tells the store of itself before its first connection: the engine's
// configuration file, which maps aliases to data directories, the name of the database file that
// a data directory holds, and the tables and links that file must have.
struct EngineSetup {
    QString configPath;
    QString databaseFile;
    QList<schema::Table> tables;
    QList<schema::Link> links;
};

void setEngine(const EngineSetup& setup);
// Throws DatabaseError when the program has not set it up.
const EngineSetup& engine();

}  // namespace kit
