#include "kit/store/Field.h"

#include "kit/store/DataSet.h"
#include "kit/store/Formats.h"

namespace kit {

Field::Field(DataSet& dataSet, const QString& name, std::optional<FieldType> type, int size, bool calculated)
    : dataSet_(dataSet),
      name_(name),
      type_(type.value_or(FieldType::Float)),
      typeDeclared_(type.has_value()),
      size_(size),
      calculated_(calculated) {}

int Field::displayWidth() const {
    if (width_ > 0) return width_;
    return type_ == FieldType::String && size_ > 0 ? size_ : 10;
}

QVariant Field::value() const { return dataSet_.fieldValue(*this); }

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
    QVariant v = formats::parse(type_, text, name_);
    // A text longer than the field is cut to its size, as the store keeps at most that many.
    if (type_ == FieldType::String && size_ > 0 && v.toString().size() > size_) v = v.toString().left(size_);
    return v;
}

void Field::setValue(const QVariant& value) {
    QVariant v = value;
    if (type_ == FieldType::Date && !v.isNull())
        v = formats::storedDate(formats::dateOf(v));
    else if ((type_ == FieldType::Float || type_ == FieldType::Currency) && !v.isNull())
        v = v.toDouble();
    else if (type_ == FieldType::String && !v.isNull())
        v = parse(v.toString());
    dataSet_.setFieldValue(*this, v);
}

void Field::setAsDate(const QDate& date) { setValue(formats::storedDate(date)); }

void Field::setAsString(const QString& text) { dataSet_.setFieldValue(*this, parse(text)); }

}  // namespace kit
