#include "data/Store.h"

#include <QDir>

#include "data/Schema.h"
#include "kit/store/Engine.h"
#include "kit/store/sqlite/SqliteConnection.h"

using namespace Qt::StringLiterals;

namespace data {

QString engineConfigPath() {
    const QString explicitPath = qEnvironmentVariable("TARVELO_ENGINE_CONFIG");
    if (!explicitPath.isEmpty()) return explicitPath;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + u"/.config"_s;
    return base + u"/tarvelo/engine.ini"_s;
}

void useStore() { kit::setEngine({engineConfigPath(), kDatabaseFile, tables(), links(), kit::sqlite::connect}); }

}  // namespace data
