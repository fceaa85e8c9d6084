#include "Csv.h"

#include <QString>
#include <algorithm>

#include "StoredText.h"

using namespace Qt::StringLiterals;

namespace csv {

namespace {

QChar separatorOf(Dialect dialect) { return dialect == Dialect::Excel ? u';' : u','; }

// A spreadsheet's import may split at any of these, whichever the file was written with.
bool needsQuotes(const QString& text) {
    static const QString special = u",;\t\"\r\n"_s;
    return text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); });
}

// A spreadsheet runs a text that begins so as a formula; the apostrophe before it makes it a text.
bool readsAsFormula(const QString& text) {
    static const QString starts = u"=+-@\t\r"_s;
    return !text.isEmpty() && starts.contains(text.front());
}

QString field(const QVariant& value, Dialect dialect) {
    if (value.isNull()) return {};
    const bool number = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
    QString text = storedText(value);
    if (number && dialect == Dialect::Excel) text.replace(u'.', u',');
    if (!number && dialect == Dialect::Excel && readsAsFormula(text)) text.prepend(u'\'');
    if (!needsQuotes(text)) return text;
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
