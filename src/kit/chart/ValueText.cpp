#include "kit/chart/ValueText.h"

#include <cmath>

#include "kit/store/Formats.h"

namespace kit::chart {

namespace {

// Fixed notation rounded to the given decimals, trailing zeros and a bare point dropped; digits
// of the whole part grouped by three when asked. The locale's own grouping is not used: the
// program's locale omits group separators everywhere else.
QString fixedText(double value, int decimals, bool grouped) {
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    while (digits.endsWith(u'0') && digits.contains(u'.')) digits.chop(1);
    if (digits.endsWith(u'.')) digits.chop(1);
    const bool negative = std::signbit(value) && digits != QStringLiteral("0");

    const QLocale locale = kit::formats::locale();
    const qsizetype point = digits.indexOf(u'.');
    QString whole = digits.left(point < 0 ? digits.size() : point);
    if (grouped)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, locale.groupSeparator());
    QString text = negative ? locale.negativeSign() + whole : whole;
    if (point >= 0) text += locale.decimalPoint() + digits.mid(point + 1);
    return text;
}

}  // namespace

QString valueText(double value) { return fixedText(value, 3, true); }

QString percentText(double percent) { return fixedText(percent, 2, true) + u'%'; }

double percentOf(double value, double absoluteSum) {
    if (absoluteSum == 0) return 100;
    return std::fabs(value) * 100 / absoluteSum;
}

}  // namespace kit::chart
