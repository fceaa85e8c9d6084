#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// The office's rules on what a clerk enters, as functions of the values alone, so that every front
// end and tool applies the same ones; how a refusal is shown, and in which window a rule guards a
// field, is the front end's.
namespace data::rules {

// The words that refuse a field's value below zero: the supplier's phone and bank details,
// quantities, prices, the warehouse's area and an invoice's sum. None when the value is zero or
// more, empty, or the field has no such rule. Fields are named as the tables name them.
std::optional<QString> belowZero(const QString& field, const QVariant& value);

// A field that must be filled in, and the words that ask for it.
struct Required {
    QString field;
    QString message;
};
// What a new invoice waits for: the current invoice's date, buyer, goods item, quantity, price
// and sum, in that order; its number is not asked for.
const QList<Required>& beforeNewInvoice();
// What a saved supplier must have: every field, the number first.
const QList<Required>& savedSupplier();

// The first required field whose text, as the clerk sees it, is empty (no characters at all;
// blanks count as text): the words that ask for it. None when all are filled.
std::optional<QString> firstMissing(const QList<Required>& required,
                                    const std::function<QString(const QString& field)>& shownText);

}  // namespace data::rules
