#include "kit/report/Printing.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "kit/report/Pages.h"
#include "kit/report/ReportFile.h"
#include "kit/store/HeldFiles.h"

using namespace Qt::StringLiterals;

namespace kit::report {

namespace {

const QString kNoPrinter =
    u"Принтер не установлен. Чтобы напечатать отчёт в файл PDF, выберите печать в файл в окне «Printer setup»."_s;

// "Printing progress": a bar and "Cancel", on top of the preview and holding it still.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* over, int pages) : QDialog(over, Qt::Dialog | Qt::WindowStaysOnTopHint) {
        setWindowTitle(u"Printing progress"_s);
        setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(this);
        bar = new QProgressBar(this);
        bar->setRange(0, pages);
        bar->setValue(0);
        layout->addWidget(bar);
        cancel = new QPushButton(u"Cancel"_s, this);
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        resize(300, 90);
    }
    QProgressBar* bar;
    QPushButton* cancel;

protected:
    void reject() override {}  // Esc and the close box do not stop printing; "Cancel" does
};

}  // namespace

void useReportPaper(QPrinter& printer) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool printPages(Pages& pages, QPrinter& printer, QWidget* over) {
    // A printer made while none was installed prints to a file that is not named yet; a start on
    // it would fail and leave it printing for good, refusing every later setting. The printer
    // installed since, if any, is taken instead.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (printer.outputFormat() != QPrinter::NativeFormat) throw ReportError(kNoPrinter);
    }
    // Printing to a file writes it over from its start.
    if (printer.outputFormat() == QPrinter::PdfFormat && heldfiles::isHeld(printer.outputFileName()))
        throw ReportError(
            u"Не удалось начать печать в файл «%1»: %2"_s.arg(printer.outputFileName(), heldfiles::kWhyRefused));
    int from = 1, to = pages.count();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(pages.count(), std::max(from, printer.toPage()));
    }
    // Copies the printer cannot make itself are printed one after the other.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const int total = std::max(0, to - from + 1) * copies;
    if (total == 0) return true;

    QPainter painter;
    if (!painter.begin(&printer)) {
        if (printer.outputFormat() == QPrinter::PdfFormat)
            throw ReportError(u"Не удалось начать печать в файл «%1»"_s.arg(printer.outputFileName()));
        throw ReportError(u"Не удалось начать печать на принтере «%1»"_s.arg(printer.printerName()));
    }
    ProgressWindow progress(over, total);
    progress.show();

    const double pixelsPerMm = printer.resolution() / 25.4;
    int done = 0;
    std::exception_ptr error;
    QEventLoop loop;
    QObject::connect(progress.cancel, &QPushButton::clicked, &loop, &QEventLoop::quit);
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, &loop, [&] {
        // Nothing may leave a slot run by the event loop; the error is raised once it is left.
        try {
            const int n = from - 1 + done % (to - from + 1);
            if (done > 0) printer.newPage();
            paintPage(painter, pages.page(n), pixelsPerMm);
            progress.bar->setValue(++done);
        } catch (...) {
            error = std::current_exception();
        }
        if (done == total || error) loop.quit();
    });
    step.start(0);
    // The loop returns at once, unfinished, when the program is asked to end.
    loop.exec();
    step.stop();
    if (done < total) {
        printer.abort();
        painter.end();
        if (error) std::rethrow_exception(error);
        return false;
    }
    return painter.end();
}

}  // namespace kit::report
