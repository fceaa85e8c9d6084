/*
 * Checks one value against its column's type and answers with a message naming the field, or with
 * an empty string when the value fits. The two functions meet at binary data: what textOrBytes
 * leaves as a QByteArray, refusal reports as no text in a String column.
 */
#include "kit/store/StoredValue.h"

#include <QDate>
#include <QStringDecoder>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kit::schema {

namespace {

QString numberRefusal(const Column& c, const QVariant& value) {
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) return {};
    if (value.typeId() != QMetaType::Double) return u"поле %1 должно быть числом"_s.arg(c.name);
    if (!std::isfinite(value.toDouble())) return u"поле %1 должно быть конечным числом"_s.arg(c.name);
    return {};
}

// A day is stored as its ISO text, YYYY-MM-DD.
QString dateRefusal(const Column& c, const QVariant& value) {
    QDate day = value.typeId() == QMetaType::QDate ? value.toDate() : QDate();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // The shape is tested before parsing: "2024-2-3" fails it and leaves day invalid, while
        // "2024-02-30" passes it but parses to no valid date. Both are refused below.
        if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') day = QDate::fromString(text, u"yyyy-MM-dd"_s);
    }
    // The engine's own calendar has a year 0, which the store does not.
    if (value.toString().startsWith(u"0000-"_s)) return u"в поле %1 дата вне лет 1–9999"_s.arg(c.name);
    if (!day.isValid()) return u"в поле %1 не дата или такого дня нет"_s.arg(c.name);
    if (day.year() < 1 || day.year() > 9999) return u"в поле %1 дата вне лет 1–9999"_s.arg(c.name);
    return {};
}

// Characters are counted as the engines count them: one outside the basic plane is one.
QString textRefusal(const Column& c, const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return u"в поле %1 не текст в UTF-8"_s.arg(c.name);
    const QString text = value.toString();
    if (text.contains(QChar(0))) return u"в поле %1 есть символ NUL"_s.arg(c.name);
    // size() counts UTF-16 units, never fewer than the characters, so the conversion is made only
    // when the units exceed the field. Six emoji are 12 units but 6 characters, and fit a field of
    // 10.
    if (text.size() > c.size && text.toUcs4().size() > c.size)
        return u"значение поля %1 длиннее %2 символов"_s.arg(c.name).arg(c.size);
    return {};
}

}  // namespace

QString refusal(const Column& column, const QVariant& value) {
    // NULL passes for every type; whether the column may be empty is not asked here.
    if (value.isNull()) return {};
    switch (column.type) {
        case FieldType::Float:
        case FieldType::Currency:
            return numberRefusal(column, value);
        case FieldType::Date:
            return dateRefusal(column, value);
        case FieldType::String:
            return textRefusal(column, value);
    }
    return {};
}

QVariant textOrBytes(QByteArrayView bytes) {
    // Stateless makes a sequence cut off at the end an error, instead of holding it back for a
    // next call.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError()) return bytes.toByteArray();
    return text;
}

}  // namespace kit::schema
