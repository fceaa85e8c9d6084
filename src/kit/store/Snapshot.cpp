/*
 * Reads a cursor's plan through a reader opened for this object alone, and answers later calls
 * from the rows kept there.
 */
#include "kit/store/Snapshot.h"

#include "kit/store/DataSet.h"
#include "kit/store/Database.h"

namespace kit {

Snapshot::Snapshot(const DataSet& cursor, KeepGoing keepGoing, int ahead) {
    const ReadPlan plan = cursor.readPlan();
    db_ = Database::byName(plan.database).openReader();
    // Set before keep, so that the reading done there can already be stopped.
    if (keepGoing) db_->setInterrupt(std::move(keepGoing));
    rows_ = db_->keep(plan, ahead);
}

// The kept rows go before their connection.
Snapshot::~Snapshot() { rows_.reset(); }

int Snapshot::columnIndex(const QString& name) const {
    const QList<ColumnInfo>& all = columns();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QList<QVariantList> Snapshot::rows(int first, int n) {
    if (first < 0 || n <= 0 || first >= count()) return {};
    // With 10 rows, first 8 and n 5, only 2 are asked for.
    return rows_->rows(first, std::min(n, count() - first));
}

}  // namespace kit
