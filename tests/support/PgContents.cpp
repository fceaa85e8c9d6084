/*
 * Asks the server's catalogs for relations, triggers, functions and types in a single sorted
 * query, so two lists compare equal whatever the catalogs' order. Tables and sequences carry their
 * rows as XML with xmin, so even an update to equal values shows.
 */
#include "support/PgContents.h"

#include "support/PgServer.h"

using namespace Qt::StringLiterals;

QList<QStringList> contentsOf(const QString& uri) {
    return PgServer::instance().exec(
        uri,
        u"SELECT format('relation %s %s %s %s', c.relname, c.relkind, c.relacl, CASE WHEN c.relkind IN ('r', 'S') "
        u"THEN query_to_xml(format('SELECT xmin, * FROM %I', c.relname), true, false, '') END) "
        u"FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace "
        u"UNION ALL SELECT format('trigger %s %s', tgname, tgenabled) FROM pg_trigger WHERE NOT tgisinternal "
        u"UNION ALL SELECT format('function %s %s', proname, md5(prosrc)) FROM pg_proc "
        u"WHERE pronamespace = 'public'::regnamespace "
        u"UNION ALL SELECT format('type %s', typname) FROM pg_type WHERE typnamespace = 'public'::regnamespace "
        u"ORDER BY 1"_s);
}
