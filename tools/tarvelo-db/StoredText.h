#pragma once

#include <QString>
#include <QVariant>

// A stored value as text, exactly: a number in the shortest form that reads back as the same
// number, in fixed notation where a person writes it so and with an exponent beyond (as JavaScript
// writes numbers); text and dates (ISO days) as they are; empty for null.
QString storedText(const QVariant& value);
