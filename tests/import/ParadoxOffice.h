#pragma once

#include <QList>
#include <QString>

#include "ParadoxWriter.h"

// An office's five Paradox tables as the tests write them: their layouts, and a small office with
// the values an import must carry across whole (Cyrillic text, a field filled to its last
// character, NULL dates and numbers, negative and large values, a blank key).
namespace paradox {

struct OfficeTable {
    QString file;  // "Tovar.DB"; its .PX beside it
    QList<Field> fields;
    QList<Row> rows;
    int keyFields = 1;

    qsizetype column(const QString& name) const;
    // Adds a field with the same value in every row, or takes one away.
    void addField(const Field& field, const Value& value);
    void removeField(const QString& name);
};

struct Office {
    QList<OfficeTable> tables;
    int codePage = 1251;
    int headerCodePage = 0;  // the code page the headers name, when not the one the text is in

    OfficeTable& table(const QString& name);  // by the store's name: "Tovar"
    void write(const QString& directory) const;
};

// The table layouts an office of this program keeps.
QList<Field> suppliersLayout();
QList<Field> goodsLayout();
QList<Field> stockLayout();
QList<Field> invoicesLayout();
QList<Field> buyersLayout();

Office smallOffice();

}  // namespace paradox
