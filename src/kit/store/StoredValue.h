#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include "kit/store/TableDesign.h"

namespace kit::schema {

// Why the store would refuse a column's value as another writer may have left it in a data file,
// whose engine takes what its checks let pass: a number that is text or not finite, a day that
// does not exist or lies outside the years 1 to 9999, text longer than its field, holding a NUL, or
// no text at all (binary data, or bytes that are not UTF-8, handed over as a QByteArray). Empty
// when the store takes the value.
QString refusal(const Column& column, const QVariant& value);

// A text as an engine hands its bytes over: a QString when they are UTF-8 (a byte-order mark kept
// as a character), the bytes themselves otherwise, so that they are never read with replacement
// characters that pass for a text.
QVariant textOrBytes(QByteArrayView bytes);

}  // namespace kit::schema
