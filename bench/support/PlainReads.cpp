#include "support/PlainReads.h"

#include <QDate>

#include "kit/store/Formats.h"

namespace bench {

QString numberText(std::optional<double> value, bool money) {
    if (!value) return {};
    return money ? kit::formats::locale().toCurrencyString(*value, {}, 2)
                 : kit::formats::locale().toString(*value, 'g', 15);
}

QString dateText(const QString& iso) {
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    return d.isValid() ? kit::formats::locale().toString(d, QLocale::ShortFormat) : QString();
}

}  // namespace bench
