/*
 * Tells a server address from a data directory by its scheme alone, and finds or hides the
 * passwords in it. carriesPassword() lets libpq parse the address and falls back on shownAddress()
 * when libpq cannot: if masking changes the text, a password was there. So the patterns in
 * shownAddress() decide both what messages hide and how an unreadable address is judged.
 */
#include "kit/store/postgres/PgAddress.h"

#include <libpq-fe.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kit::postgres {

bool isServerAddress(const QString& location) {
    return location.startsWith(u"postgresql://"_s, Qt::CaseInsensitive) ||
           location.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

QString readableAddress(const QString& uri) {
    // Only the scheme is folded, since user, database and password are case-sensitive; text
    // without "://" comes back unchanged.
    const qsizetype scheme = uri.indexOf(u"://"_s);
    return scheme < 0 ? uri : uri.left(scheme).toLower() + uri.mid(scheme);
}

// An address the library cannot read at all may still carry a password in its text: then what
// showing it would hide tells.
bool carriesPassword(const QString& uri) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(readableAddress(uri).toUtf8().constData(), &error);
    PQfreemem(error);
    if (!options) return shownAddress(uri) != uri;
    bool found = false;
    // The array ends at a null keyword. An option the address does not set has a null value, and
    // an empty password does not count.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if ((qstrcmp(o->keyword, "password") == 0 || qstrcmp(o->keyword, "sslpassword") == 0) && o->val && *o->val)
            found = true;
    PQconninfoFree(options);
    return found;
}

QString shownAddress(const QString& uri) {
    QString shown = uri;
    // user:password@ in the authority, and password=… or sslpassword=… among the parameters.
    static const QRegularExpression inAuthority(u"^(postgres(?:ql)?://[^/@:]*):[^/@]*@"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression inParameters(u"([?&](?:ssl)?password=)[^&]*"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    // For example, "ann:pw@" becomes "ann@", and "?sslpassword=k&a=b" becomes
    // "?sslpassword=***&a=b".
    shown.replace(inAuthority, u"\\1@"_s);
    shown.replace(inParameters, u"\\1***"_s);
    return shown;
}

QString wherePasswordsGo() {
    return u"пароль в настройке программы не хранится: укажите его в файле ~/.pgpass (или в файле, который "
           u"называет переменная PGPASSFILE), либо входите без пароля (peer, Kerberos)"_s;
}

}  // namespace kit::postgres
