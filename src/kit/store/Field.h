#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "kit/store/FieldType.h"

namespace kit {

class DataSet;

// One column of a cursor as its window declares it: name, type, label, width and hooks.
// Values are read from the cursor's active record; writing goes through the cursor's state rules.
class Field {
public:
    using ValidateHook = std::function<void(const Field&)>;

    Field(DataSet& dataSet, const QString& name, std::optional<FieldType> type, int size, bool calculated);

    const QString& fieldName() const { return name_; }
    FieldType type() const { return type_; }
    int size() const { return size_; }
    bool isCalculated() const { return calculated_; }
    DataSet& dataSet() const { return dataSet_; }

    QString displayLabel() const { return label_.isEmpty() ? name_ : label_; }
    // The label and width (in characters) that the owning window gives the field.
    Field& describe(const QString& label, int width) {
        label_ = label;
        width_ = width;
        return *this;
    }
    // Width in characters; defaults to the string size, 10 for numbers and dates.
    int displayWidth() const;

    // Runs before a new value is stored; during the hook the field reads the new value.
    // A hook refuses the value by throwing; the field then keeps its old value.
    void setOnValidate(ValidateHook hook) { onValidate_ = std::move(hook); }
    const ValidateHook& onValidate() const { return onValidate_; }

    QVariant value() const;
    bool isNull() const;
    double asFloat() const;  // an empty number reads as zero
    QDate asDate() const;
    QString asString() const;
    QString displayText() const;
    QString editText() const;

    // Converts the value as typed text is converted (a text by the field's type, a number or a
    // date where the type holds it); throws DatabaseError when it does not convert.
    void setValue(const QVariant& value);
    void setAsFloat(double value) { setValue(value); }
    void setAsDate(const QDate& date);
    // Converts typed text by the field's type; throws DatabaseError when it does not convert.
    void setAsString(const QString& text);
    void clear() { setValue(QVariant()); }

    // Formats of an arbitrary stored value of this field (a grid row that is not current).
    QString displayTextOf(const QVariant& value) const;
    QString editTextOf(const QVariant& value) const;
    QVariant parse(const QString& text) const;
    QVariant convert(const QVariant& value) const;

    // Position of the value in a record of the cursor; set when the cursor opens.
    int slot() const { return slot_; }
    void setSlot(int slot) { slot_ = slot; }

private:
    friend class DataSet;
    // The cursor completes an undeclared type or size from the column when it opens.
    void resolve(FieldType type, int size) {
        type_ = type;
        size_ = size;
    }

    DataSet& dataSet_;
    QString name_;
    FieldType type_;
    bool typeDeclared_;
    int size_;
    bool calculated_;
    QString label_;
    int width_ = 0;
    ValidateHook onValidate_;
    int slot_ = -1;
};

}  // namespace kit
