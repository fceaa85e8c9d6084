/*
 * Converts field values to text and typed text back to stored values, in a locale that leaves out
 * group separators. Typed text enters at parse, which branches by field type and ends in a stored
 * value, an empty value or a DatabaseError with a message for the user. Numbers from parse and
 * from storedNumber meet in checkHeld, so both obey one set of limits, and dates from either way
 * in meet in storedDate. For output, editText and plainText treat numbers their own way and leave
 * the rest to displayText. useSystemLocale changes the default that locale() copies, so it has to
 * run before any text is made or read.
 */
#include "kit/store/Formats.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/store/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace kit::formats {

void useSystemLocale() {
    QLocale system = QLocale::system();
    QLocale chosen = system.language() == QLocale::C ? QLocale(QLocale::Russian, QLocale::Russia) : system;
    chosen.setNumberOptions(QLocale::OmitGroupSeparator);
    // A default-constructed QLocale copies this default, which is how locale() picks up the choice
    // made here.
    QLocale::setDefault(chosen);
}

QLocale locale() {
    QLocale l;
    // Set again here, so that grouping stays off even when the default was never replaced.
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

namespace {

// Fifteen digits hide binary rounding: the sum of 0.1 and 0.2 shows as 0.3. From 10^15 on, the 'g'
// format turns to an exponent.
QString generalNumber(double v) { return locale().toString(v, 'g', 15); }

QString fixedMoney(double v) { return locale().toString(v, 'f', 2); }

// A null value and an empty string count alike as empty; the type is checked first, so that a
// number is not turned into text just to be tested.
bool isEmpty(const QVariant& v) { return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); }

// A double holds any decimal of up to 15 significant digits exactly: such a number reads back as
// it was typed. Money shows two decimals, so it stays below 10^13 to keep within those digits.
constexpr int kExactDigits = 15;
constexpr double kMoneyLimit = 1e13;

QString refusedNumber(const QString& text, const QString& fieldName, const QString& why = {}) {
    QString message = u"«%1» — неправильное число для поля %2"_s.arg(text, fieldName);
    if (!why.isEmpty()) message += u": "_s + why;
    return message;
}

// A number the field can hold and show: finite, and money below its limit.
void checkHeld(double value, FieldType type, const QString& shown, const QString& fieldName) {
    // This test comes first because NaN compares false with everything and would slip past the
    // money limit below.
    if (!std::isfinite(value))
        throw DatabaseError(refusedNumber(shown, fieldName, u"число вне допустимого диапазона"_s));
    // The largest amount that passes is 9999999999999.99: thirteen digits and two decimals make
    // the fifteen that a double keeps.
    if (type == FieldType::Currency && std::fabs(value) >= kMoneyLimit)
        throw DatabaseError(refusedNumber(shown, fieldName, u"сумма должна быть меньше 10 000 000 000 000"_s));
}

// Digits from the first to the last that is not zero, before any exponent.
int significantDigits(const QString& number) {
    QString digits;
    for (const QChar c : number) {
        // The digits of an exponent are not counted, so 1e10 has one significant digit.
        if (c == u'e' || c == u'E') break;
        if (c.isDigit()) digits.append(c);
    }
    // For 0.00120 the digits are 000120; first stops at 3 and last at 5, which gives 2. For a zero
    // the two meet and the result is 0.
    qsizetype first = 0, last = digits.size();
    while (first < last && digits[first] == u'0') ++first;
    while (last > first && digits[last - 1] == u'0') --last;
    return int(last - first);
}

// Typed text as a stored number: the value is read exactly or refused with the reason.
double parseNumber(const QString& text, const QString& shown, FieldType type, const QString& fieldName) {
    bool ok = false;
    double v = locale().toDouble(text, &ok);
    // The C locale is the second try, so a decimal point is read even where the locale writes a
    // comma.
    if (!ok) v = QLocale::c().toDouble(text, &ok);
    if (!ok) throw DatabaseError(refusedNumber(shown, fieldName));
    if (significantDigits(text) > kExactDigits)
        throw DatabaseError(refusedNumber(shown, fieldName, u"больше %1 значащих цифр"_s.arg(kExactDigits)));
    // Refuses a number too small for a double: one with nonzero digits that came out as 0, or a
    // subnormal, which has fewer than the usual digits of precision. A typed 0.00 has no
    // significant digits and passes.
    if ((v == 0 && significantDigits(text) > 0) || (v != 0 && std::fabs(v) < std::numeric_limits<double>::min()))
        throw DatabaseError(refusedNumber(shown, fieldName, u"число вне допустимого диапазона"_s));
    checkHeld(v, type, shown, fieldName);
    return v;
}

std::optional<QDate> parseDate(const QString& text) {
    const QLocale l = locale();
    // The first format that gives a valid date wins, so the locale's own order of day and month
    // goes before the fixed ones.
    for (const QString& format : {l.dateFormat(QLocale::ShortFormat), u"d.M.yyyy"_s, u"d.M.yy"_s, u"yyyy-MM-dd"_s}) {
        QDate d = l.toDate(text, format);
        if (d.isValid()) {
            // Qt reads a two-digit year as 19yy, so years before 1950 move on a century: 24 is
            // read as 1924 and becomes 2024, while 75 stays 1975. A format ending in yyyy also
            // ends in yy, hence the second test.
            if (format.endsWith(u"yy"_s) && !format.endsWith(u"yyyy"_s) && d.year() < 1950) d = d.addYears(100);
            return d;
        }
    }
    return std::nullopt;
}

}  // namespace

QVariant storedNumber(double value, FieldType type, const QString& fieldName) {
    // No text was typed here, so a refusal quotes the number in its general format.
    checkHeld(value, type, generalNumber(value), fieldName);
    return value;
}

QDate firstStoredDate() { return {1, 1, 1}; }

QDate lastStoredDate() { return {9999, 12, 31}; }

// Outside its years the ISO text of a date is empty: such a date would be stored as none.
QVariant storedDate(const QDate& date, const QString& fieldName) {
    // An invalid date is stored as an empty value, not refused.
    if (!date.isValid()) return {};
    if (date < firstStoredDate() || date > lastStoredDate()) {
        const QString field = fieldName.isEmpty() ? QString() : u" для поля "_s + fieldName;
        throw DatabaseError(u"«%1» — неправильная дата%2: дата вне допустимого диапазона"_s.arg(
            locale().toString(date, QLocale::ShortFormat), field));
    }
    // YYYY-MM-DD by hand: Qt's ISO text goes through a printf, which an import of a million days feels.
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    char16_t text[10] = {0, 0, 0, 0, u'-', 0, 0, u'-', 0, 0};
    const auto digits = [&text](int at, int count, int value) {
        // Fills from the right and pads with zeros: year 33 in four places gives 0033. The range
        // check above keeps the year within its four places, so no digit is lost.
        for (int i = at + count - 1; i >= at; --i, value /= 10) text[i] = char16_t(u'0' + value % 10);
    };
    digits(0, 4, year);
    digits(5, 2, month);
    digits(8, 2, day);
    // This constructor copies the characters, so the result does not point into the local array.
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QDate dateOf(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QDate) return stored.toDate();
    // Text that is not an ISO date gives an invalid QDate, so callers have to check the result.
    return QDate::fromString(stored.toString(), Qt::ISODate);
}

QString displayText(FieldType type, const QVariant& value) {
    if (isEmpty(value)) return {};
    // A number no double can show (an overflowing calculation) shows empty, never "inf".
    if (type != FieldType::String && type != FieldType::Date && !std::isfinite(value.toDouble())) return {};
    switch (type) {
        case FieldType::Float:
            return generalNumber(value.toDouble());
        case FieldType::Currency:
            return locale().toCurrencyString(value.toDouble(), {}, 2);
        case FieldType::Date:
            return locale().toString(dateOf(value), QLocale::ShortFormat);
        case FieldType::String:
            return value.toString();
    }
    return {};
}

QString editText(FieldType type, const QVariant& value) {
    // Two decimals and no currency sign, in the locale's own notation, which parse reads back.
    if (type == FieldType::Currency && !isEmpty(value)) return fixedMoney(value.toDouble());
    return displayText(type, value);
}

QString plainText(FieldType type, const QVariant& value) {
    if (isEmpty(value)) return {};
    // Money is not padded to two decimals here: 12.50 gives 12.5, with the locale's separator,
    // where editText keeps both decimals.
    if (type == FieldType::Float || type == FieldType::Currency) return generalNumber(value.toDouble());
    return displayText(type, value);
}

qsizetype characterCount(QStringView text) {
    // Starts from the UTF-16 units and takes one off for each full surrogate pair, so an emoji of
    // two units counts as 1. Half a pair standing alone still counts as one.
    qsizetype count = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) --count;
    return count;
}

namespace {

// A control character other than a tab or a line break, which no edit shows (a pasted NUL) and a
// terminal takes as a command (an escape sequence).
bool hiddenControl(QChar c) { return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r'; }

}  // namespace

QString withControlsShown(const QString& text) {
    // Text without such characters is returned as it is, without building a new string.
    if (std::none_of(text.begin(), text.end(), hiddenControl)) return text;
    QString shown;
    for (const QChar c : text)
        shown += hiddenControl(c) ? u"<U+%1>"_s.arg(QString::number(c.unicode(), 16).toUpper(), 4, u'0') : QString(c);
    return shown;
}

QVariant parse(FieldType type, const QString& text, const QString& fieldName) {
    if (type == FieldType::String) {
        if (!text.isValidUtf16())
            throw DatabaseError(u"«%1» — неправильный текст для поля %2: неполный символ"_s.arg(text, fieldName));
        if (std::any_of(text.begin(), text.end(), hiddenControl))
            throw DatabaseError(
                u"«%1» — неправильный текст для поля %2: в нём управляющий символ, которого не видно"_s.arg(
                    withControlsShown(text), fieldName));
        // Text is not trimmed, unlike the numbers and dates below: a single blank is a value, and
        // only a text of no length is an empty one.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    if (type == FieldType::Date) {
        if (auto d = parseDate(t)) return storedDate(*d, fieldName);
        throw DatabaseError(u"«%1» — неправильная дата для поля %2"_s.arg(text, fieldName));
    }
    QString number = t;
    if (type == FieldType::Currency) {
        // Typed money may carry the currency sign the display shows.
        number.remove(locale().currencySymbol()).remove(QChar::Nbsp);
        // Taking the sign away can leave an ordinary blank at either end. If nothing but the sign
        // was typed, the number is now empty, and parseNumber refuses it instead of storing an
        // empty value.
        number = number.trimmed();
    }
    return parseNumber(number, text, type, fieldName);
}

QString valueText(const QVariant& value) {
    if (isEmpty(value)) return {};
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return locale().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        // Whole numbers do not go through a double, which would round those beyond 2^53.
        case QMetaType::Int:
        case QMetaType::LongLong:
            return locale().toString(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return locale().toString(value.toULongLong());
        default:
            return value.toString();
    }
}

double queryNumber(const QString& text) {
    // Takes 5, 5., .5 and -0.5 but neither 1e5 nor 1,5, so the meaning of a query does not change
    // with the locale.
    static const QRegularExpression notation(u"^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"_s);
    const QString t = text.trimmed();
    const auto refused = [&](const QString& why = {}) {
        QString message = u"«%1» — неправильное число в запросе"_s.arg(text);
        if (!why.isEmpty()) message += u": "_s + why;
        return DatabaseError(message);
    };
    if (t.isEmpty()) throw DatabaseError(u"Не введено число для запроса"_s);
    if (!notation.match(t).hasMatch()) throw refused();
    const int digits = significantDigits(t);
    if (digits > kExactDigits) throw refused(u"больше %1 значащих цифр"_s.arg(kExactDigits));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Even without an exponent a number can leave the range: 1 followed by 400 zeros has one
    // significant digit, passes the check above and overflows here.
    if (!ok || (v == 0 && digits > 0) || (v != 0 && std::fabs(v) < std::numeric_limits<double>::min()))
        throw refused(u"число вне допустимого диапазона"_s);
    return v;
}

}  // namespace kit::formats
