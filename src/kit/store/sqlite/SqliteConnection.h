#pragma once

#include <QString>
#include <memory>

#include "kit/store/Connection.h"
#include "kit/store/Engine.h"

// The embedded engine: a data directory holds one database file.
namespace kit::sqlite {

// Opens the database file of a data directory; see Connector.
std::unique_ptr<Connection> connect(const EngineSetup& setup, const QString& directory, const QString& alias,
                                    OpenMode mode);

}  // namespace kit::sqlite
