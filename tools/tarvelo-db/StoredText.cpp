/*
 * Turns a stored value into text according to its type, without regard to locale.
 */
#include "StoredText.h"

#include <QLocale>
#include <cmath>

QString storedText(const QVariant& value) {
    if (value.isNull()) return {};
    switch (value.typeId()) {
        case QMetaType::LongLong:
            return QString::number(value.toLongLong());
        case QMetaType::Double: {
            const double v = value.toDouble();
            const double size = std::fabs(v);
            // 0.000001 stays fixed and 1e21 gets an exponent; zero lies below the range, so it is
            // tested apart.
            const bool fixed = v == 0 || (size >= 1e-6 && size < 1e21);
            return QString::number(v, fixed ? 'f' : 'e', QLocale::FloatingPointShortest);
        }
        default:
            return value.toString();
    }
}
