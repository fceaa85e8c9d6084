#pragma once

#include <QString>
#include <QStringList>

#include "support/PlainReads.h"

namespace bench {

// The invoice window's figures: the real window over a million invoices, each figure beside its
// reference measured in the same run, the least work any program must do to show the same screen
// after the same action. That is the same rows and the panel's records read with an engine's plain
// client API (the change ledger read like any table), and the same screen painted by plain Qt
// widgets (PlainInvoiceWindow). Both are timed from the same start to the event loop's painting of
// the result. The same figures run on each engine; their names there start with a prefix.

// invoice_open … invoice_peak_mb, each after the prefix.
QStringList invoiceFigureNames(const QString& prefix);

// Runs the named figures over the office the program's alias names, beside the plain reads that
// `openReads` opens on the same office; prints one line per figure: NAME key=value …
void runInvoiceFigures(const QStringList& names, const QString& prefix, const OpenReads& openReads, int reps);

}  // namespace bench
