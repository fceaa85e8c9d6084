/*
 * Turns stored values into CSV bytes: record joins the fields with the dialect's separator and
 * encodes the finished line as UTF-8, while start gives the bytes that go once before the first
 * record.
 */
#include "Csv.h"

#include <QString>

#include "StoredText.h"

using namespace Qt::StringLiterals;

namespace csv {

namespace {

QChar separatorOf(Dialect dialect) { return dialect == Dialect::Excel ? u';' : u','; }

QString field(const QVariant& value, Dialect dialect) {
    if (value.isNull()) return {};
    const bool number = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
    QString text = storedText(value);
    // Numbers leave before the quoting test. The Excel form turns 1.5 into 1,5, which cannot split
    // the field because the separator there is a semicolon.
    if (number) return dialect == Dialect::Excel ? text.replace(u'.', u',') : text;
    const bool quoted = text.isEmpty() || text.contains(separatorOf(dialect)) || text.contains(u'"') ||
                        text.contains(u'\r') || text.contains(u'\n');
    if (!quoted) return text;
    return u'"' + text.replace(u"\""_s, u"\"\""_s) + u'"';
}

}  // namespace

QByteArray start(Dialect dialect) { return dialect == Dialect::Excel ? QByteArray("\xEF\xBB\xBF") : QByteArray(); }

QByteArray record(const QVariantList& values, Dialect dialect) {
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) line += separatorOf(dialect);
        line += field(values[i], dialect);
    }
    return (line + u"\r\n"_s).toUtf8();
}

}  // namespace csv
