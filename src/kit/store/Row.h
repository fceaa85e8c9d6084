#pragma once

#include <QList>
#include <QVariant>

namespace kit {

// One record as the store holds it: its row id and its column values, then calculated values.
struct Row {
    qint64 rowid = 0;
    QList<QVariant> values;
};

// Order of two values as the store orders them: empty first, then numbers, then texts.
int compareValues(const QVariant& a, const QVariant& b);

}  // namespace kit
