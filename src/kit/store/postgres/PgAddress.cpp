#include "kit/store/postgres/PgAddress.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include "kit/store/DatabaseError.h"
#include "kit/store/HeldFiles.h"
#include "kit/store/postgres/PgConnect.h"

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

// The keys the library knows, as it lists them itself.
const QSet<QString>& libraryKeys() {
    static const QSet<QString> keys = [] {
        QSet<QString> all{u"requiressl"_s};  // still read, as sslmode
        PQconninfoOption* options = PQconndefaults();
        for (PQconninfoOption* o = options; o && o->keyword; ++o) all.insert(QString::fromUtf8(o->keyword));
        PQconninfoFree(options);
        return all;
    }();
    return keys;
}

// The library's blanks: those of the C locale.
bool blank(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

bool secret(const QString& key) { return key == u"password"_s || key == u"sslpassword"_s; }

qsizetype schemeLength(const QString& text) {
    for (const QString& scheme : {u"postgresql://"_s, u"postgres://"_s})
        if (text.startsWith(scheme, Qt::CaseInsensitive)) return scheme.size();
    return 0;
}

// A parameter as the library keeps it: the old requiressl as the sslmode it stands for.
AddressParameter parameter(const QString& key, const QString& value, qsizetype start, qsizetype length) {
    if (key == u"requiressl"_s)
        return {u"sslmode"_s, value.startsWith(u'1') ? u"require"_s : u"prefer"_s, start, length};
    return {key, value, start, length};
}

// What one pass over an address found: its parameters so far, and whether it read to its end.
struct Reading {
    QList<AddressParameter> parameters;
    bool whole = false;
};

int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - '0';
    if (c >= u'a' && c <= u'f') return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - 'A' + 10;
    return -1;
}

// A URI's percent-encoding undone, bytes as UTF-8; none for a broken sequence or an encoded NUL,
// which the library refuses.
std::optional<QString> percentDecoded(QStringView text) {
    QByteArray bytes;
    qsizetype plain = 0;  // where the text not yet taken begins
    for (qsizetype i = text.indexOf(u'%'); i >= 0; i = text.indexOf(u'%', plain)) {
        bytes += text.mid(plain, i - plain).toUtf8();
        const int hi = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
        bytes += char(hi << 4 | lo);
        plain = i + 3;
    }
    bytes += text.mid(plain).toUtf8();
    return QString::fromUtf8(bytes);
}

// A URI as the library's own parser takes it apart: user and password before an "@" that comes
// before any "/", hosts and ports, the database, then key=value parameters joined by "&".
Reading readUri(const QString& text, qsizetype from) {
    Reading r;
    const auto add = [&](const QString& key, qsizetype start, qsizetype end) {
        if (end == start) return true;  // an empty part is not given
        const auto value = percentDecoded(QStringView(text).mid(start, end - start));
        if (!value) return false;
        r.parameters.append({key, *value, start, end - start});
        return true;
    };
    const qsizetype size = text.size();
    qsizetype p = from;
    while (p < size && text[p] != u'@' && text[p] != u'/') ++p;
    if (p < size && text[p] == u'@') {
        qsizetype userEnd = from;
        while (text[userEnd] != u':' && text[userEnd] != u'@') ++userEnd;
        if (!add(u"user"_s, from, userEnd)) return r;
        if (text[userEnd] == u':' && !add(u"password"_s, userEnd + 1, p)) return r;
        ++p;
    } else {
        p = from;
    }
    // Hosts and ports are kept as the library keeps them, joined by commas, an IPv6 address without
    // its brackets; they carry no secret.
    const qsizetype hostsStart = p;
    QString hosts, ports;
    QChar last;
    for (;;) {
        qsizetype hostStart = p, hostEnd;
        if (p < size && text[p] == u'[') {
            const qsizetype close = text.indexOf(u']', p);
            if (close < 0 || close == p + 1) return r;
            hostStart = p + 1;
            hostEnd = close;
            p = close + 1;
            if (p < size && !QStringView(u":/?,").contains(text[p])) return r;
        } else {
            while (p < size && !QStringView(u":/?,").contains(text[p])) ++p;
            hostEnd = p;
        }
        hosts += text.mid(hostStart, hostEnd - hostStart);
        if (p < size && text[p] == u':') {
            const qsizetype portStart = ++p;
            while (p < size && !QStringView(u"/?,").contains(text[p])) ++p;
            ports += text.mid(portStart, p - portStart);
        }
        last = p < size ? text[p] : QChar();
        if (last != u',') break;
        ++p;
        hosts += u',';
        ports += u',';
    }
    for (const auto& [key, raw] : {std::pair{u"host"_s, hosts}, std::pair{u"port"_s, ports}}) {
        if (raw.isEmpty()) continue;
        const auto value = percentDecoded(raw);
        if (!value) return r;
        r.parameters.append({key, *value, hostsStart, 0});
    }
    if (!last.isNull() && last != u'?') {
        const qsizetype start = ++p;
        while (p < size && text[p] != u'?') ++p;
        if (!add(u"dbname"_s, start, p)) return r;
        last = p < size ? text[p] : QChar();
    }
    if (!last.isNull()) {
        ++p;
        while (p < size) {
            const qsizetype keyStart = p;
            qsizetype equals = -1;
            while (p < size && text[p] != u'&') {
                if (text[p] == u'=') {
                    if (equals >= 0) return r;  // a second "=" in one parameter
                    equals = p;
                }
                ++p;
            }
            if (equals < 0) return r;
            const auto key = percentDecoded(QStringView(text).mid(keyStart, equals - keyStart));
            const auto value = percentDecoded(QStringView(text).mid(equals + 1, p - equals - 1));
            if (!key || !value) return r;
            const bool jdbcSsl = *key == u"ssl"_s && *value == u"true"_s;
            if (!jdbcSsl && !libraryKeys().contains(*key)) return r;
            r.parameters.append(
                parameter(jdbcSsl ? u"sslmode"_s : *key, jdbcSsl ? u"require"_s : *value, equals + 1, p - equals - 1));
            if (p < size) ++p;  // past the "&"
        }
    }
    r.whole = true;
    return r;
}

// A key=value string as the library reads it: blanks around "=", values bare to the next blank or in
// single quotes, a backslash taking the next character as it is.
Reading readKeyValues(const QString& text) {
    Reading r;
    const qsizetype size = text.size();
    qsizetype p = 0;
    while (p < size) {
        if (blank(text[p])) {
            ++p;
            continue;
        }
        const qsizetype keyStart = p;
        while (p < size && text[p] != u'=' && !blank(text[p])) ++p;
        const QString key = text.mid(keyStart, p - keyStart);
        while (p < size && blank(text[p])) ++p;
        if (p == size || text[p] != u'=') return r;
        ++p;
        while (p < size && blank(text[p])) ++p;
        const qsizetype start = p;
        QString value;
        if (p < size && text[p] == u'\'') {
            for (++p;; ++p) {
                if (p == size) return r;
                if (text[p] == u'\\') {
                    if (++p == size) return r;
                    value += text[p];
                } else if (text[p] == u'\'') {
                    ++p;
                    break;
                } else {
                    value += text[p];
                }
            }
        } else {
            for (; p < size && !blank(text[p]); ++p) {
                if (text[p] == u'\\' && ++p == size) break;
                value += text[p];
            }
        }
        if (!libraryKeys().contains(key)) return r;
        r.parameters.append(parameter(key, value, start, p - start));
    }
    r.whole = true;
    return r;
}

Reading read(const QString& address) {
    const qsizetype scheme = schemeLength(address);
    return scheme ? readUri(address, scheme) : readKeyValues(address);
}

// The service file entry of a service, as the library finds it: in the user's file, else in the
// system's. None when neither has it.
std::optional<QList<AddressParameter>> serviceEntry(const QString& service) {
    const QString userFile = qEnvironmentVariableIsSet("PGSERVICEFILE") ? qEnvironmentVariable("PGSERVICEFILE")
                                                                        : QDir::home().filePath(u".pg_service.conf"_s);
    // Debian's client library looks for the system's file there when PGSYSCONFDIR does not say.
    const QString systemDir =
        qEnvironmentVariableIsSet("PGSYSCONFDIR") ? qEnvironmentVariable("PGSYSCONFDIR") : u"/etc/postgresql-common"_s;
    for (const QString& path : {userFile, QDir(systemDir).filePath(u"pg_service.conf"_s)}) {
        // Neither this reading nor the library's may close a data file the engine holds.
        if (heldfiles::isHeld(path)) throw DatabaseError(u"Файл служб %1: %2"_s.arg(path, heldfiles::kWhyRefused));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        std::optional<QList<AddressParameter>> entry;
        bool inside = false;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(u'#')) continue;
            if (line.startsWith(u'[')) {
                if (entry && inside) return entry;
                inside = line == u'[' + service + u']';
                if (inside) entry.emplace();
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            if (inside && equals > 0) entry->append({line.left(equals), line.mid(equals + 1), 0, 0});
        }
        if (entry) return entry;
    }
    return std::nullopt;
}

}  // namespace

bool isServerAddress(const QString& location) {
    if (schemeLength(location)) return true;
    const QString text = location.trimmed();
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'=' && !blank(text[end])) ++end;
    return end < text.size() && libraryKeys().contains(text.left(end));
}

std::optional<QList<AddressParameter>> decodeAddress(const QString& address) {
    Reading r = read(address);
    if (!r.whole) return std::nullopt;
    return std::move(r.parameters);
}

bool carriesPassword(const QString& address) {
    const Reading r = read(address);
    for (const AddressParameter& p : r.parameters) {
        if (secret(p.key) && !p.value.isEmpty()) return true;
        if (p.key == u"service"_s && r.whole)
            if (const auto entry = serviceEntry(p.value))
                for (const AddressParameter& q : *entry)
                    if (secret(q.key) && !q.value.isEmpty()) return true;
    }
    return false;
}

QString shownAddress(const QString& address) {
    const Reading r = read(address);
    const qsizetype scheme = schemeLength(address);
    if (!r.whole) return scheme ? address.left(scheme) + u"…"_s : u"…"_s;
    QString shown = address;
    for (auto p = r.parameters.crbegin(); p != r.parameters.crend(); ++p) {
        if (!secret(p->key)) continue;
        // A user-info password goes with its colon; a parameter keeps its key, and in a key=value
        // string its value quoted, as what followed its closing quote may follow it at once.
        if (scheme && p->start > 0 && shown[p->start - 1] == u':')
            shown.remove(p->start - 1, p->length + 1);
        else
            shown.replace(p->start, p->length, scheme ? u"***"_s : u"'***'"_s);
    }
    return shown;
}

QString wherePasswordsGo() {
    return u"пароль в настройке программы не хранится: укажите его в файле ~/.pgpass (или в файле, который "
           u"называет переменная PGPASSFILE), либо входите без пароля (peer, Kerberos)"_s;
}

ConnectParameters::ConnectParameters(const QString& address, const QString& applicationName,
                                     const QList<std::pair<QByteArray, QByteArray>>& overrides) {
    // The library reads a URI's scheme in lower case only.
    const qsizetype scheme = schemeLength(address);
    if (!applicationName.isEmpty()) {
        keywords_.append("fallback_application_name");
        values_.append(applicationName.toUtf8());
    }
    // The bounds on every wait come before the address, so that its own take their place.
    keywords_ += {"connect_timeout",  "keepalives",       "keepalives_idle", "keepalives_interval",
                  "keepalives_count", "tcp_user_timeout", "dbname"};
    values_ += {QByteArray::number(Bounds::kConnectSeconds),
                "1",
                QByteArray::number(Bounds::kKeepaliveIdleSeconds),
                QByteArray::number(Bounds::kKeepaliveIntervalSeconds),
                QByteArray::number(Bounds::kKeepaliveCount),
                QByteArray::number(Bounds::kUserTimeoutMs),
                (address.left(scheme).toLower() + address.mid(scheme)).toUtf8()};
    for (const auto& [keyword, value] : overrides) {
        keywords_.append(keyword);
        values_.append(value);
    }
    for (qsizetype i = 0; i < keywords_.size(); ++i) {
        keywordPointers_.append(keywords_[i].constData());
        valuePointers_.append(values_[i].constData());
    }
    keywordPointers_.append(nullptr);
    valuePointers_.append(nullptr);
}

}  // namespace kit::postgres
