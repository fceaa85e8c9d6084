/*
 * Drives a report's preview and the print dialog from inside the modal event loops they run. Each
 * driver arms a timer before the call that blocks, and the timer's handler then works on the open
 * window and closes it so that the call can return. The choice helpers are meant to run as the
 * callback of the printer setup driver, while its dialog is open.
 */
#include "ReportRun.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "kit/report/Pages.h"
#include "kit/report/Preview.h"
#include "kit/report/Report.h"

void whilePreviewed(kit::Report* report, const std::function<void(kit::report::Preview*)>& steps) {
    bool ran = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        kit::report::Preview* preview = report->preview();
        if (ran || !preview || !preview->pages()) return;
        // Set before the steps run, because a step that opens a dialog spins the event loop again
        // and must not start the steps twice.
        ran = true;
        poll.stop();
        steps(preview);
        // Asked for again, since the steps may have closed the preview already.
        if (report->preview()) report->preview()->close();
    });
    poll.start();
    report->start();
    EXPECT_TRUE(ran) << "the preview never showed its first page";
}

void printToPdf(kit::Report* report, const QString& path) {
    report->printer().setOutputFormat(QPrinter::PdfFormat);
    report->printer().setOutputFileName(path);
    whilePreviewed(report, [](kit::report::Preview* preview) { EXPECT_TRUE(preview->print()); });
}

void printerSetup(kit::report::Preview* preview, const std::function<void(QPrintDialog*)>& choices) {
    bool confirmed = false;
    // Queued before the trigger below, which does not return until the dialog closes.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no print dialog";
        choices(dialog);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Ok)->click();
        confirmed = !dialog->isVisible();
        // A refused dialog would stay open and keep the trigger from returning.
        if (!confirmed) dialog->reject();
    });
    preview->action(QStringLiteral("Printer setup"))->trigger();
    EXPECT_TRUE(confirmed) << "the print dialog refused the choices";
}

// The dialog's controls by the names Qt gives them.
template <typename Control>
Control* control(QPrintDialog* dialog, const char* name) {
    auto* c = dialog->findChild<Control*>(QString::fromLatin1(name));
    // A fatal assertion cannot be used in a function that returns a value, so callers check for
    // null.
    EXPECT_NE(c, nullptr) << "no control " << name << " in the print dialog";
    return c;
}

void choosePrintToFile(QPrintDialog* dialog, const QString& path) {
    auto* printers = control<QComboBox>(dialog, "printers");
    auto* file = control<QLineEdit>(dialog, "filename");
    if (!printers || !file) return;
    const int toFile = printers->findText(QStringLiteral("Print to File (PDF)"));
    // findText gives -1 when the entry is missing, and that index would clear the selection.
    ASSERT_GE(toFile, 0);
    printers->setCurrentIndex(toFile);
    file->setText(path);
}

void choosePagesAndCopies(QPrintDialog* dialog, int from, int to, int copies) {
    auto* range = control<QRadioButton>(dialog, "printRange");
    auto* first = control<QSpinBox>(dialog, "from");
    auto* last = control<QSpinBox>(dialog, "to");
    auto* count = control<QSpinBox>(dialog, "copies");
    if (!range || !first || !last || !count) return;
    range->setChecked(true);
    // A spin box clamps silently: with a maximum of 5, setting 8 leaves 5.
    first->setValue(from);
    last->setValue(to);
    count->setValue(copies);
}
