#pragma once

#include <QString>
#include <functional>

class QPrintDialog;

namespace kit {
class Report;
namespace report {
class Preview;
}
}  // namespace kit

// Starts the report and runs the steps inside its preview once its first page is shown, then
// closes the preview unless the steps did; returns when the start returns.
void whilePreviewed(kit::Report* report, const std::function<void(kit::report::Preview*)>& steps);

// Prints the report through its preview's "Print" to a PDF file, as the print dialog's
// print-to-file does.
void printToPdf(kit::Report* report, const QString& path);

// "Printer setup" as the clerk uses it: the print dialog opens over the preview, the choices are
// made in its controls and its print button confirms them.
void printerSetup(kit::report::Preview* preview, const std::function<void(QPrintDialog*)>& choices);
// Choices in the print dialog: printing to a PDF file; a page range and a number of copies.
void choosePrintToFile(QPrintDialog* dialog, const QString& path);
void choosePagesAndCopies(QPrintDialog* dialog, int from, int to, int copies);
