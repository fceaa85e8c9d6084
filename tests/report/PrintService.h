#pragma once

#include <QString>

// The report tests' own print service. For the whole test program CUPS_SERVER names a socket in a
// temporary folder, so that no test reaches the system's printers. Nothing listens there, so no
// printer is installed, until a test starts cupsd on it with one PDF queue of cups-pdf, whose jobs
// are written as PDF files into the same folder.
namespace printservice {

inline const QString kQueue = QStringLiteral("PDF");

// Starts cupsd, once, with the PDF queue as the default printer. Needs root, as cupsd does.
void start();
// Stops cupsd by its process id: from then on no printer is installed.
void stop();

// Waits until the queue has printed every job sent to it, then returns the PDF files it wrote
// since the last call, in the order of their jobs.
QStringList finishedJobs();

}  // namespace printservice
