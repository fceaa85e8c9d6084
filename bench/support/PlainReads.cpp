/*
 * Turns values read from an engine into display texts, all through the one locale of kit::formats,
 * and gathers them into a screen's rows and panel lists.
 */
#include "support/PlainReads.h"

#include <QDate>

#include "kit/store/Formats.h"

namespace bench {

// An absent value gives an empty text, while zero is still written out. Money has two decimals,
// other numbers up to 15 significant digits.
QString numberText(std::optional<double> value, bool money) {
    if (!value) return {};
    return money ? kit::formats::locale().toCurrencyString(*value, {}, 2)
                 : kit::formats::locale().toString(*value, 'g', 15);
}

QString dateText(const QString& iso) {
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    return d.isValid() ? kit::formats::locale().toString(d, QLocale::ShortFormat) : QString();
}

// Rows read backwards arrive last first: 9, 8, 7 prepended one by one stand as 7, 8, 9.
void addRow(InvoiceScreen& screen, const InvoiceValues& v, bool backwards) {
    QStringList row = {numberText(v.number, false),   dateText(v.day),
                       numberText(v.buyer, false),    numberText(v.goods, false),
                       numberText(v.quantity, false), numberText(v.price, true),
                       numberText(v.sum, true)};
    if (backwards)
        screen.rows.prepend(row);
    else
        screen.rows.append(row);
}

QStringList goodsTexts(const QString& name, std::optional<double> price) { return {name, numberText(price, true)}; }

QStringList stockTexts(std::optional<double> quantity, std::optional<double> price, std::optional<double> sum) {
    return {numberText(quantity, false), numberText(price, true), numberText(sum, true)};
}

}  // namespace bench
