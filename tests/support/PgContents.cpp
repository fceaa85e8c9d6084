/*
 * Describes a database's public schema as sorted lines of text, so that a test can compare two
 * readings taken before and after a step.
 */
#include "support/PgContents.h"

#include "support/PgServer.h"

using namespace Qt::StringLiterals;

QList<QStringList> contentsOf(const QString& uri) {
    PgServer& server = PgServer::instance();
    // Each row is written with its xmin, the transaction that made this version, so an update that
    // leaves the same values still shows. Only tables and sequences have their rows read; for
    // other kinds, such as indexes, the CASE gives NULL and the line ends after the rights. ORDER
    // BY 1 sorts the lines of all parts together.
    return server.exec(
        server.asRole(uri, PgServer::kSuperuser),
        u"SELECT format('relation %s %s %s %s', c.relname, c.relkind, c.relacl, CASE WHEN c.relkind IN ('r', 'S') "
        u"THEN query_to_xml(format('SELECT xmin, * FROM %I', c.relname), true, false, '') END) "
        u"FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace "
        u"UNION ALL SELECT format('constraint %s %s %s', conname, convalidated, pg_get_constraintdef(k.oid)) "
        u"FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid WHERE c.relnamespace = 'public'::regnamespace "
        u"UNION ALL SELECT format('trigger %s %s %s', tgname, tgenabled, md5(pg_get_triggerdef(t.oid))) "
        u"FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
        u"WHERE NOT tgisinternal AND c.relnamespace = 'public'::regnamespace "
        u"UNION ALL SELECT format('function %s %s %s %s %s', proname, md5(prosrc), prosecdef, proconfig, proacl) "
        u"FROM pg_proc WHERE pronamespace = 'public'::regnamespace "
        u"UNION ALL SELECT format('type %s', typname) FROM pg_type WHERE typnamespace = 'public'::regnamespace "
        u"UNION ALL SELECT format('schema %s %s', nspname, nspacl) FROM pg_namespace WHERE nspname = 'public' "
        u"UNION ALL SELECT format('database %s', datacl) FROM pg_database WHERE datname = current_database() "
        u"ORDER BY 1"_s);
}
