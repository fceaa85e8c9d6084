#pragma once

#include <QByteArray>
#include <QVariantList>

// Records of comma-separated values (RFC 4180) in UTF-8, every line ended with CR LF.
namespace csv {

// The plain form, or the one Russian spreadsheets open with a double-click: a semicolon between
// fields, a byte-order mark at the start and decimal commas.
enum class Dialect { Standard, Excel };

// What the file starts with: the byte-order mark where the dialect wants one.
QByteArray start(Dialect dialect);

// One record of stored values (see storedText): a field holding a comma, a semicolon, a tab, a quote
// or a line break is quoted, its quotes doubled, so that an import splitting at any of them reads
// it whole; null is an empty field and an empty text a quoted one (""). In the spreadsheet form a
// text that begins with =, +, -, @, a tab or a CR gets an apostrophe before it, so that it shows as
// the text it is instead of running as a formula.
QByteArray record(const QVariantList& values, Dialect dialect);

}  // namespace csv
