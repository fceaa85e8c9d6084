/*
 * Sets up a database on the shared primary and standby, fills it as the owner, gives the clerk its
 * rights and points the alias at it.
 */
#include "support/PairOffice.h"

#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/Engine.h"
#include "kit/store/postgres/PgConnection.h"
#include "kit/store/postgres/PgSchema.h"

using namespace Qt::StringLiterals;

PairOffice::PairOffice(TempStore::Content content) : pair_(PgStandbyPair::instance()) {
    pair_.reset();
    database_ = pair_.createDatabase();
    if (content != TempStore::Content::None) {
        data::createDatabase(uri(PgStandbyPair::kOwner), content == TempStore::Content::Demo);
        kit::postgres::grantRights(kit::engine(), uri(PgStandbyPair::kOwner), PgStandbyPair::kClerk,
                                   kit::postgres::Access::ReadWrite);
    }
    // config_ was made before this body ran and defined the same alias for its own folder; now it
    // names the pair.
    kit::aliases::define(data::kAlias, uri());
}

int PairOffice::count(const QString& table, const QString& condition) const {
    return pair_.psql(pair_.primary(), database_, u"SELECT count(*) FROM %1 WHERE %2"_s.arg(table, condition))
        .value(0)
        .toInt();
}
