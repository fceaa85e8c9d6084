// A server's address, whatever its bytes, is read by our decoder exactly as the server's client
// library reads it: both refuse it, or both find the same parameters; and the address as messages
// show it reads the same but for its passwords.

#include <libpq-fe.h>

#include <QMap>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kit/store/postgres/PgAddress.h"

using namespace Qt::StringLiterals;

namespace {

// The library reads a URI's scheme in lower case only, as the connection gives it.
QByteArray asTheConnectionGivesIt(const QString& address) {
    for (const QString& scheme : {u"postgresql://"_s, u"postgres://"_s})
        if (address.startsWith(scheme, Qt::CaseInsensitive)) return (scheme + address.mid(scheme.size())).toUtf8();
    return address.toUtf8();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A C string ends at its first NUL, and the library takes bytes the UTF-8 of our text.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString address = QString::fromUtf8(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
    const auto ours = kit::postgres::decodeAddress(address);

    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(asTheConnectionGivesIt(address).constData(), &error);
    PQfreemem(error);
    QMap<QString, QString> library;
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (o->val) library.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    const bool libraryReads = options != nullptr;
    PQconninfoFree(options);

    if (ours.has_value() != libraryReads) std::abort();
    if (!ours) return 0;
    QMap<QString, QString> read;
    for (const kit::postgres::AddressParameter& p : *ours) read.insert(p.key, p.value);
    if (read != library) std::abort();

    // Shown, the address reads the same but for its passwords, each "***" or gone with its colon.
    const auto isSecret = [](const QString& key) { return key == u"password"_s || key == u"sslpassword"_s; };
    const auto shown = kit::postgres::decodeAddress(kit::postgres::shownAddress(address));
    if (!shown) std::abort();
    QList<std::pair<QString, QString>> kept, keptShown;
    for (const kit::postgres::AddressParameter& p : *ours)
        if (!isSecret(p.key)) kept.append({p.key, p.value});
    for (const kit::postgres::AddressParameter& p : *shown) {
        if (!isSecret(p.key))
            keptShown.append({p.key, p.value});
        else if (p.value != u"***"_s)
            std::abort();
    }
    if (kept != keptShown) std::abort();
    return 0;
}
