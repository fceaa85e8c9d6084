#pragma once

#include <QString>
#include <memory>

#include "PgStandbyPair.h"
#include "support/TempStore.h"

// An office on the test program's primary and standby (PgStandbyPair), set up as an office's
// administrator sets one up on a server: a database owned by kOwner, its tables made through the
// address of both hosts, kClerk given its rights; the alias TARVELO names it as the clerk. The pair
// is first brought back to a primary and its synchronous standby.
class PairOffice {
public:
    explicit PairOffice(TempStore::Content content = TempStore::Content::Empty);

    PgStandbyPair& pair() const { return pair_; }
    const QString& database() const { return database_; }
    // The office through both hosts, as a role.
    QString uri(const QString& user = PgStandbyPair::kClerk) const { return pair_.uri(database_, user); }
    QString configPath() const { return config_->configPath(); }
    // The engine configuration with the alias, for a program started over the office.
    std::shared_ptr<TempStore> config() const { return config_; }
    // The rows of a table that meet a condition, counted on the primary by psql.
    int count(const QString& table, const QString& condition) const;

private:
    PgStandbyPair& pair_;
    std::shared_ptr<TempStore> config_ = std::make_shared<TempStore>(TempStore::Content::None, false);
    QString database_;
};
