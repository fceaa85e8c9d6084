#include "kit/store/Formats.h"

#include <cmath>

#include "kit/store/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace kit::formats {

void useSystemLocale() {
    QLocale system = QLocale::system();
    QLocale chosen = system.language() == QLocale::C ? QLocale(QLocale::Russian, QLocale::Russia) : system;
    chosen.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(chosen);
}

QLocale locale() {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

namespace {

QString generalNumber(double v) { return locale().toString(v, 'g', 15); }

QString fixedMoney(double v) { return locale().toString(v, 'f', 2); }

bool isEmpty(const QVariant& v) { return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); }

std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    double v = locale().toDouble(text, &ok);
    if (!ok) v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<QDate> parseDate(const QString& text) {
    const QLocale l = locale();
    for (const QString& format : {l.dateFormat(QLocale::ShortFormat), u"d.M.yyyy"_s, u"d.M.yy"_s, u"yyyy-MM-dd"_s}) {
        QDate d = l.toDate(text, format);
        if (d.isValid()) {
            if (format.endsWith(u"yy"_s) && !format.endsWith(u"yyyy"_s) && d.year() < 1950) d = d.addYears(100);
            return d;
        }
    }
    return std::nullopt;
}

}  // namespace

QVariant storedNumber(double value, const QString& fieldName) {
    if (!std::isfinite(value))
        throw DatabaseError(u"«%1» — неправильное число для поля %2"_s.arg(QString::number(value), fieldName));
    return value;
}

QVariant storedDate(const QDate& date) { return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant(); }

QDate dateOf(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QDate) return stored.toDate();
    return QDate::fromString(stored.toString(), Qt::ISODate);
}

QString displayText(FieldType type, const QVariant& value) {
    if (isEmpty(value)) return {};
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
    if (type == FieldType::Currency && !isEmpty(value)) return fixedMoney(value.toDouble());
    return displayText(type, value);
}

QString plainText(FieldType type, const QVariant& value) {
    if (isEmpty(value)) return {};
    if (type == FieldType::Float || type == FieldType::Currency) return generalNumber(value.toDouble());
    return displayText(type, value);
}

QVariant parse(FieldType type, const QString& text, const QString& fieldName) {
    if (type == FieldType::String) return text.isEmpty() ? QVariant() : QVariant(text);
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    if (type == FieldType::Date) {
        if (auto d = parseDate(t)) return storedDate(*d);
        throw DatabaseError(u"«%1» — неправильная дата для поля %2"_s.arg(text, fieldName));
    }
    QString number = t;
    if (type == FieldType::Currency) {
        // Typed money may carry the currency sign the display shows.
        number.remove(locale().currencySymbol()).remove(QChar::Nbsp);
        number = number.trimmed();
    }
    if (auto v = parseNumber(number)) return *v;
    throw DatabaseError(u"«%1» — неправильное число для поля %2"_s.arg(text, fieldName));
}

}  // namespace kit::formats
