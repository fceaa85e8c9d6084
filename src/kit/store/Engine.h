#pragma once

#include <QString>

namespace kit {

// What the program tells the store of itself before its first connection: the engine's
// configuration file, which maps aliases to data directories, and the name of the database file
// that a data directory holds.
struct EngineSetup {
    QString configPath;
    QString databaseFile;
};

void setEngine(const EngineSetup& setup);
// Throws DatabaseError when the program has not set it up.
const EngineSetup& engine();

}  // namespace kit
