/*
 * Ranks both values by kind and compares their contents only when the ranks match, as doubles or
 * as strings.
 */
#include "kit/store/Row.h"

namespace kit {

namespace {

int rank(const QVariant& v) {
    if (v.isNull()) return 0;
    switch (v.typeId()) {
        case QMetaType::QString:
        case QMetaType::QByteArray:
            return 2;
        default:
            return 1;
    }
}

}  // namespace

int compareValues(const QVariant& a, const QVariant& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return 0;
    if (ra == 1) {
        // Integer 2 and real 2.0 come out equal here.
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Ordered by character code, not by locale: "B" sorts before "a".
    const QString x = a.toString(), y = b.toString();
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace kit
