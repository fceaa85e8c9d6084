#include "kit/report/Report.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPrinter>
#include <QScreen>

#include "kit/report/Preview.h"
#include "kit/report/Printing.h"
#include "kit/report/SnapshotPages.h"
#include "kit/ui/Form.h"
#include "kit/ui/LiveWindows.h"

namespace kit {

Report::Report(QObject* parent, DataSet* dataSet) : QObject(parent), dataSet_(dataSet) {}

Report::~Report() = default;

report::Preview* Report::preview() const { return preview_.data(); }

QString Report::caption() const {
    for (const report::Item& item : layout_.title.items)
        if (!item.isField()) return item.text.simplified();
    return {};
}

QPrinter& Report::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        report::useReportPaper(*printer_);
    }
    return *printer_;
}

void Report::start() {
    QCoreApplication::processEvents();
    if (preview_ && preview_->isVisible()) {
        preview_->setWindowState(preview_->windowState() & ~Qt::WindowMinimized);
        preview_->raise();
        preview_->activateWindow();
        return;
    }
    // The preview belongs to the window that started it, so that a modal window does not block
    // it and its closing takes the preview with it.
    QPointer<QWidget> opener = ui::Form::active();
    if (!opener) opener = QApplication::activeWindow();
    // A print queue lists the job, and a PDF is titled, by the report's caption.
    printer().setDocName(caption());
    QPointer<report::Preview> preview = new report::Preview(opener, printer());
    preview_ = preview;
    const auto discard = [&] {
        if (preview) delete preview.data();
        if (opener) opener->activateWindow();
    };
    if (auto* form = qobject_cast<QDialog*>(opener.data())) connect(form, &QDialog::finished, preview, &QWidget::close);
    // A long statement lets the preview paint and be closed every now and then; closing it
    // stops the statement.
    bool preparing = true;
    QElapsedTimer sinceEvents;
    const auto keepGoing = [&] {
        if (!preparing) return true;
        if (sinceEvents.elapsed() >= 50) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        return preview && preview->isVisible();
    };
    try {
        // Maximised; where no window manager maximises, it takes the screen's free area itself.
        if (QScreen* screen = opener ? opener->screen() : QGuiApplication::primaryScreen())
            preview->setGeometry(screen->availableGeometry());
        preview->showMaximized();
        preview->showProgress(0);
        QCoreApplication::processEvents();
        if (!preview || !preview->isVisible()) return discard();
        sinceEvents.start();
        auto pages = std::make_unique<report::SnapshotPages>(layout_, *dataSet_, keepGoing);
        preview->showProgress(50);
        pages->page(0);
        preview->showProgress(100);
        preparing = false;
        preview->setPages(std::move(pages));
    } catch (...) {
        const bool closed = !preview || !preview->isVisible();
        discard();
        if (closed) return;  // the clerk closed the preview while it was being prepared
        throw;
    }
    QEventLoop loop;
    connect(preview, &report::Preview::closed, &loop, &QEventLoop::quit);
    // Returns at once when the program has been asked to end meanwhile.
    if (preview->isVisible()) {
        const ui::WindowLoop clerkLooks;
        loop.exec();
    }
    discard();
}

}  // namespace kit
