#pragma once

#include <QString>
#include <functional>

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
