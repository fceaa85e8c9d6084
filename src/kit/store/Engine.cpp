/*
 * Holds the program's single engine setup: setEngine replaces it, and engine() checks it on every
 * call before handing out a reference.
 */
#include "kit/store/Engine.h"

#include "kit/store/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

EngineSetup& current() {
    static EngineSetup setup;
    return setup;
}

}  // namespace

void setEngine(const EngineSetup& setup) { current() = setup; }

const EngineSetup& engine() {
    const EngineSetup& setup = current();
    // Only these three are required; empty tables, links or scratch pass.
    if (setup.configPath.isEmpty() || setup.databaseFile.isEmpty() || !setup.connector)
        throw DatabaseError(u"Хранилище не настроено: не заданы файл настройки и имя файла базы данных"_s);
    return setup;
}

}  // namespace kit
