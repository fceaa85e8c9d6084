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
    if (setup.configPath.isEmpty() || setup.databaseFile.isEmpty() || !setup.connect)
        throw DatabaseError(u"Хранилище не настроено: не заданы файл настройки и имя файла базы данных"_s);
    return setup;
}

namespace {

const QString* spelled(const QString& name) {
    for (const schema::Table& t : engine().tables) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t.name;
        for (const schema::Column& c : t.columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c.name;
    }
    return nullptr;
}

}  // namespace

QString storeSpelling(const QString& name) {
    const QString* s = spelled(name);
    return s ? *s : name;
}

bool isStoreName(const QString& name) { return spelled(name) != nullptr; }

}  // namespace kit
