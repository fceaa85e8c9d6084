// Text typed into a field: whatever it is, it converts to a value of the field's type that
// formats back, or it is refused with the conversion error.

#include <QCoreApplication>
#include <QLocale>
#include <cstddef>
#include <cstdint>

#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool localeSet = [] {
        QLocale russian(QLocale::Russian, QLocale::Russia);
        russian.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale::setDefault(russian);
        return true;
    }();
    (void)localeSet;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (kit::FieldType type : {kit::FieldType::Float, kit::FieldType::Currency, kit::FieldType::Date,
                                kit::FieldType::String}) {
        try {
            const QVariant value = kit::formats::parse(type, text, QStringLiteral("Поле"));
            (void)kit::formats::displayText(type, value);
            (void)kit::formats::editText(type, value);
        } catch (const kit::DatabaseError&) {
        }
    }
    return 0;
}
