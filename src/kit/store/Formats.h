#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>

#include "kit/store/FieldType.h"

// How values of each field type read and write as text, in the program's locale.
namespace kit::formats {

// The locale of every format: the system's, or Russian where the system's is the C locale.
void useSystemLocale();
QLocale locale();

// Display text: general number format for floats, the currency format for money,
// the short date format for dates. An empty value displays as an empty text.
QString displayText(FieldType type, const QVariant& value);
// Edit text: like the display text, but money without its currency sign.
QString editText(FieldType type, const QVariant& value);
// Plain text of a value (numbers in general format, money without the sign).
QString plainText(FieldType type, const QVariant& value);

// Characters of a text as the store's length counts them: a character outside the basic plane is
// one, though it takes two UTF-16 units.
qsizetype characterCount(QStringView text);

// The text with each control character other than a tab or a line break written as its code
// ("<U+001B>"), so that it can be shown: no edit shows such a character, and a terminal takes one
// for a command.
QString withControlsShown(const QString& text);

// Converts typed text to a stored value; empty text is an empty value. A text with half a character
// is refused, so that what is stored is always valid UTF-8, and so is one with a control character
// other than a tab or a line break, which no edit shows. A number is taken only
// where a double holds it exactly (at most 15 significant digits, within range; money below 10^13).
// Throws DatabaseError naming the field when the text is not of the field's type.
QVariant parse(FieldType type, const QString& text, const QString& fieldName);

// Text of a value whatever its field's type: a text unchanged; a number in plain decimal form, the
// shortest that reads back as the same number, never with an exponent, with the locale's decimal
// separator and no grouping or currency sign; an empty value as an empty text.
QString valueText(const QVariant& value);

// A number in the query language's notation: an optional sign, digits and a point before any
// decimals, blanks around it ignored. Throws DatabaseError when the text is empty, is no such
// number or names one that a double does not hold exactly.
double queryNumber(const QString& text);

// Storage form of values: numbers as doubles, dates as ISO text. A number that a double cannot
// hold, or a date outside those the store holds, is refused with the conversion error naming the
// field.
QVariant storedNumber(double value, FieldType type, const QString& fieldName);
QVariant storedDate(const QDate& date, const QString& fieldName = {});
QDate dateOf(const QVariant& stored);

// The dates the store holds: from 1 January 1 to 31 December 9999, the years its ISO text writes in
// four digits (the calendar has no year 0).
QDate firstStoredDate();
QDate lastStoredDate();

}  // namespace kit::formats
