/*
 * Turns bound values into the texts sent as parameters, and result fields back into QVariants by
 * their column's base type. The two directions are not exact mirrors: booleans come back as
 * integers 1 or 0, and days as strings.
 */
#include "kit/store/postgres/PgValues.h"

#include <libpq-fe.h>

#include <QDate>

namespace kit::postgres {

namespace {

// Types by their identifiers in the server's catalog, which never change.
constexpr unsigned kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
                   kNumeric = 1700;

}  // namespace

QByteArray textOf(const QVariant& value) {
    if (value.isNull()) return QByteArray();
    QByteArray text;
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            // Seventeen digits read back as the same double.
            text = QByteArray::number(value.toDouble(), 'g', 17);
            break;
        case QMetaType::Bool:
            text = value.toBool() ? "1" : "0";
            break;
        case QMetaType::QDate:
            text = value.toDate().toString(Qt::ISODate).toUtf8();
            break;
        default:
            text = value.toString().toUtf8();
    }
    // Null is reserved for SQL null. A QVariant holding a null QString is not itself null in Qt 6,
    // so its text is made empty but not null here, and the server stores an empty string.
    if (text.isNull()) text = QByteArray("");
    return text;
}

QVariant valueOf(const pg_result* result, int row, int column, unsigned baseType) {
    // The range is checked before PQgetisnull, so a row of -1, before the first step, reads as
    // empty.
    if (!result || row < 0 || row >= PQntuples(result) || column < 0 || column >= PQnfields(result) ||
        PQgetisnull(result, row, column))
        return {};
    const char* text = PQgetvalue(result, row, column);
    switch (baseType) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return qlonglong(QByteArray(text).toLongLong());
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return QByteArray(text).toDouble();
        case kBool:
            // The server writes booleans as t or f in text results.
            return qlonglong(text[0] == 't' ? 1 : 0);
        default:
            // Texts, and days as ISO texts.
            return QString::fromUtf8(text);
    }
}

}  // namespace kit::postgres
