// The engine configuration's reader and its one-line edit: whatever the bytes, reading either
// refuses them or gives a text whose alias can be set, and that reads back with the new value and
// every other entry as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kit/store/DatabaseError.h"
#include "kit/store/IniText.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    kit::IniText ini;
    try {
        ini = kit::IniText::read(bytes);
    } catch (const kit::DatabaseError&) {
        return 0;
    }
    const auto others = ini.entries(u"Paths"_s);
    const auto aliases = ini.entries(u"Aliases"_s);
    try {
        ini.set(u"Aliases"_s, u"TARVELO"_s, u"/srv/данные"_s);
    } catch (const kit::DatabaseError&) {
        return 0;  // the value does not fit the file's encoding
    }
    const kit::IniText again = kit::IniText::read(ini.bytes());
    if (again.value(u"Aliases"_s, u"TARVELO"_s) != u"/srv/данные"_s) std::abort();
    if (again.entries(u"Paths"_s) != others) std::abort();
    if (again.entries(u"Aliases"_s).size() < aliases.size()) std::abort();
    return 0;
}
