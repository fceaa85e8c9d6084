#pragma once

class QPrinter;
class QWidget;

namespace kit::report {

class Pages;

// Prints the pages in the printer's page range and copies, page after page, at their true size
// from the paper's corner, while the small window "Printing progress" with its bar and "Cancel"
// stays on top of the window over which it prints. False when the clerk cancelled or the program
// is ending; throws ReportError when no printer is installed or the printer or file cannot start.
bool printPages(Pages& pages, QPrinter& printer, QWidget* over);

// A printer set up as the reports are designed: A4 portrait, the whole paper addressable.
void useReportPaper(QPrinter& printer);

}  // namespace kit::report
