#include "kit/store/Field.h"

#include <cmath>

#include "kit/store/DataSet.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"

using namespace Qt::StringLiterals;

namespace kit {

Field::Field(DataSet& dataSet, const QString& name, std::optional<FieldType> type, int size, bool calculated)
    : dataSet_(dataSet),
      name_(name),
      type_(type.value_or(FieldType::Float)),
      typeDeclared_(type.has_value()),
      size_(size),
      calculated_(calculated) {}

// A width that was set wins. Otherwise a String of size 30 gives 30, while a Float of size 30
// gives 10.
int Field::displayWidth() const {
    if (width_ > 0) return width_;
    return type_ == FieldType::String && size_ > 0 ? size_ : 10;
}

QVariant Field::value() const { return dataSet_.fieldValue(*this); }

// Empty text counts as null, but a stored 0 does not.
bool Field::isNull() const {
    const QVariant v = value();
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

double Field::asFloat() const { return isNull() ? 0.0 : value().toDouble(); }

QDate Field::asDate() const { return isNull() ? QDate() : formats::dateOf(value()); }

QString Field::asString() const { return formats::plainText(type_, value()); }

QString Field::displayText() const { return displayTextOf(value()); }

QString Field::editText() const { return editTextOf(value()); }

QString Field::displayTextOf(const QVariant& value) const { return formats::displayText(type_, value); }

QString Field::editTextOf(const QVariant& value) const { return formats::editText(type_, value); }

QVariant Field::parse(const QString& text) const {
    const QVariant v = formats::parse(type_, text, displayLabel());
    // The limit counts characters of the text as typed, and a size of 0 means no limit.
    if (type_ == FieldType::String && size_ > 0 && formats::characterCount(text) > size_)
        throw DatabaseError(u"«%1» — текст длиннее %2 символов для поля %3"_s.arg(text).arg(size_).arg(displayLabel()));
    return v;
}

// A value set by a handler or a calculation goes through the same conversion as typed text: a text
// is parsed by the field's type, a number or a date is taken as it is where the type holds it.
QVariant Field::convert(const QVariant& value) const {
    if (value.isNull()) return {};
    switch (value.typeId()) {
        case QMetaType::QString:
            return parse(value.toString());
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            if (type_ == FieldType::Date) break;
            if (type_ == FieldType::String) return parse(formats::plainText(FieldType::Float, value));
            // A calculation is shown as it came out, never stored: a value beyond what the store
            // holds is no fault of the record's, which must stay shown and can be left. One that
            // overflows shows empty.
            if (calculated_) return std::isfinite(value.toDouble()) ? QVariant(value.toDouble()) : QVariant();
            return formats::storedNumber(value.toDouble(), type_, displayLabel());
        case QMetaType::QDate:
            if (type_ == FieldType::Date) return formats::storedDate(value.toDate(), displayLabel());
            if (type_ == FieldType::String) return parse(formats::displayText(FieldType::Date, value));
            break;
        default:
            break;
    }
    throw DatabaseError(
        u"значение типа %1 не подходит для поля %2"_s.arg(QString::fromLatin1(value.typeName()), displayLabel()));
}

void Field::setValue(const QVariant& value) { dataSet_.setFieldValue(*this, convert(value)); }

// An invalid date clears the field instead of raising an error.
void Field::setAsDate(const QDate& date) { setValue(date.isValid() ? QVariant(date) : QVariant()); }

void Field::setAsString(const QString& text) { dataSet_.setFieldValue(*this, parse(text)); }

}  // namespace kit
