#pragma once

#include <QByteArray>
#include <QVariant>

struct pg_result;

// Values between the kit's types and the server's texts, as every statement sends and reads them.
namespace kit::postgres {

// A value as the text the server reads: a number in as many digits as read back the same, a
// boolean as 1 or 0, a day in ISO form. A null QByteArray stands for an empty value.
QByteArray textOf(const QVariant& value);

// A value of a result by its column's base type (Session::baseType): integers and numbers as
// such, a boolean as 1 or 0, texts and days as texts; empty for a null or a place not in it.
QVariant valueOf(const pg_result* result, int row, int column, unsigned baseType);

}  // namespace kit::postgres
