#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

#include "kit/store/ReadPlan.h"

namespace kit {

// The values of some of a plan's columns (named as its cursor names them, in any letter case) in
// every row, in the plan's order: read afresh in one statement on the plan's database, which a
// server answers in one round trip, as a chart reads its points. A statement runs in a read
// transaction, so that it only reads, however it is written. Throws DatabaseError, naming what the
// plan reads, also for a column the plan does not have.
QList<QVariantList> readColumns(const ReadPlan& plan, const QStringList& names);

}  // namespace kit
