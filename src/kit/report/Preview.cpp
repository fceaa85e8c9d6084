/*
 * Shows a report's pages one at a time in a window where the clerk can turn, zoom, print, save and
 * load them. The pages come from a Pages object, installed by setPages or loadFrom; both reset
 * current_ and go through showPage, which fetches the page, applies the checked zoom and brings
 * the commands up to date. The commands are disabled until there are pages and again while a file
 * loads. A timer lets the pages work ahead between events until none is left, an error occurs, the
 * window closes or a loaded file replaces them.
 */
#include "kit/report/Preview.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "kit/report/Pages.h"
#include "kit/report/Printing.h"
#include "kit/report/ReportFile.h"
#include "kit/ui/FileDialogs.h"
#include "kit/ui/Form.h"
#include "kit/ui/Guard.h"

using namespace Qt::StringLiterals;

namespace kit::report {

namespace {

constexpr int kGap = 12;  // pixels of grey around the page

const QString kFileFilter = u"Отчёты Tarvelo (*.trp);;Все файлы (*)"_s;

// Drawn once for every preview of the run; a glyph of DejaVu Sans, or a printer.
QIcon glyphIcon(const QString& glyph) {
    // The icons are kept by glyph; the command without a glyph gets the printer picture.
    static QHash<QString, QIcon> made;
    if (auto it = made.constFind(glyph); it != made.constEnd()) return *it;
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 0, 96);
    if (glyph.isEmpty()) {
        p.setPen(ink);
        p.setBrush(Qt::white);
        p.drawRect(7, 3, 10, 7);
        p.setBrush(QColor(180, 180, 200));
        p.drawRect(3, 9, 18, 8);
        p.setBrush(Qt::white);
        p.drawRect(7, 14, 10, 7);
    } else {
        QFont f(u"DejaVu Sans"_s);
        // A text of more than two characters, such as 100%, is drawn small and bold to fit the
        // 24-pixel square; a single arrow gets 16 pixels.
        f.setPixelSize(glyph.size() > 2 ? 9 : 16);
        f.setBold(glyph.size() > 2);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    }
    p.end();
    return *made.insert(glyph, QIcon(pixmap));
}

// Qt's print dialog completes a typed file name from a list of its folder and browses for the file
// in a dialog of its own: both name files by name alone, as the program's dialogs do. Its parts are
// found by the names Qt gives them; should they change, the dialog stays as Qt made it.
void nameFilesByName(QPrintDialog& dialog) {
    ui::listFilesByName(&dialog);
    auto* browse = dialog.findChild<QAbstractButton*>(u"fileBrowser"_s);
    auto* name = dialog.findChild<QLineEdit*>(u"filename"_s);
    auto* printers = dialog.findChild<QComboBox*>(u"printers"_s);
    if (!browse || !name || !printers) return;
    // Drops Qt's own handler as well, or a click would open its file dialog besides the one below.
    QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(browse, &QAbstractButton::clicked, &dialog, [&dialog, name, printers] {
        const QString chosen =
            ui::fileToSave(&dialog, u"Print To File ..."_s, name->text(), {}, ui::Replacing::NotAsked);
        if (chosen.isEmpty()) return;
        name->setText(chosen);
        printers->setCurrentIndex(printers->count() - 1);  // printing to a file is the last choice
    });
}

}  // namespace

// The page on grey paper, at the preview's scale.
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent) : QWidget(parent) {
        // paintEvent fills the whole widget, so Qt need not clear it first; an area left unpainted
        // there would keep stale pixels.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

    void setPage(const Page& page) {
        page_ = page;
        has_ = true;
        place();
    }
    void setScale(double pixelsPerMm) {
        scale_ = pixelsPerMm;
        place();
    }
    double scale() const { return scale_; }
    QSizeF pageMm() const { return QSizeF(page_.width / 100.0, page_.height / 100.0); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!has_) return;
        // At 4 pixels per mm an A4 page is 840 by 1188 pixels, with its corner at (12, 12).
        const QRectF paper(kGap, kGap, pageMm().width() * scale_, pageMm().height() * scale_);
        p.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
        p.fillRect(paper, Qt::white);

        p.translate(paper.topLeft());
        // The painter's origin is now the paper's corner, so the exposed rectangle moves with it:
        // a point at (12, 12) in the widget becomes (0, 0). Without the shift, text at the edge of
        // the exposed area could be skipped.
        paintPage(p, page_, scale_, QRectF(event->rect()).translated(-paper.topLeft()));
    }

private:
    void place() {
        // The gap is added on both sides: A4 at 4 pixels per mm gives 864 by 1212. The scroll area
        // takes its range from this size. The explicit update is needed because a new page of the
        // same size causes no resize.
        resize(int(pageMm().width() * scale_) + 2 * kGap, int(pageMm().height() * scale_) + 2 * kGap);
        update();
    }

    Page page_;
    // Until the first page is set, only the grey is painted.
    bool has_ = false;
    double scale_ = 1;
};

Preview::Preview(QWidget* opener, QPrinter& printer) : QMainWindow(opener, Qt::Window), printer_(printer) {
    // Closing only hides the window. A load under way goes on using this object after a close, and
    // finds out through isVisible that it should stop.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(u"Print Preview"_s);
    resize(800, 600);

    scroll_ = new QScrollArea(this);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setFocusPolicy(Qt::NoFocus);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    setCentralWidget(scroll_);

    auto* bar = addToolBar(u"Preview"_s);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    zoom_ = new QActionGroup(this);
    zoom_->setExclusive(true);
    const struct {
        QString hint, glyph;
        void (Preview::*zoom)();
    } zooms[] = {{u"Zoom to fit"_s, u"\u25a3"_s, &Preview::zoomToFit},
                 {u"100%"_s, u"100%"_s, &Preview::zoom100},
                 {u"Zoom to width"_s, u"\u2194"_s, &Preview::zoomToWidth}};
    for (const auto& z : zooms) {
        // The member pointer is copied into the handler, which outlives the table and the loop
        // variable.
        QAction* a = command(z.hint, z.glyph, [this, zoom = z.zoom] { (this->*zoom)(); });
        a->setCheckable(true);
        zoom_->addAction(a);
    }
    // Checking an action does not trigger it, so nothing is zoomed yet; the first showPage reads
    // the check and zooms to width.
    action(u"Zoom to width"_s)->setChecked(true);
    bar->addActions(zoom_->actions());
    bar->addSeparator();
    // Makes the handler of a page command: delta gives the direction, toEnd jumps all the way. Of
    // 10 pages, go(1, true) asks for index 9; go(-1, false) on the first page asks for -1, which
    // showPage turns into 0.
    const auto go = [this](int delta, bool toEnd) {
        return [this, delta, toEnd] {
            if (!pages_) return;
            showPage(toEnd ? (delta < 0 ? 0 : pages_->count() - 1) : current_ + delta);
        };
    };
    QAction* first = command(u"First page"_s, u"\u21e4"_s, go(-1, true));
    QAction* previous = command(u"Previous page"_s, u"\u25c0"_s, go(-1, false));
    QAction* next = command(u"Next page"_s, u"\u25b6"_s, go(1, false));
    QAction* last = command(u"Last page"_s, u"\u21e5"_s, go(1, true));
    first->setShortcuts({QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    previous->setShortcut(QKeySequence(Qt::Key_PageUp));
    next->setShortcut(QKeySequence(Qt::Key_PageDown));
    last->setShortcuts({QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    bar->addActions({first, previous, next, last});
    bar->addSeparator();
    bar->addAction(command(u"Printer setup"_s, u"\u2699"_s, [this] { printerSetup(); }));
    bar->addAction(command(u"Print"_s, QString(), [this] { print(); }));
    bar->addSeparator();
    bar->addAction(command(u"Save Report"_s, u"\u2193"_s, [this] { saveReport(); }));
    bar->addAction(command(u"Load Report"_s, u"\u2191"_s, [this] { loadReport(); }));
    bar->addSeparator();
    closeButton_ = new QPushButton(u"&Close"_s, bar);
    closeButton_->setAutoDefault(false);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(closeButton_);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(escape, &QAction::triggered, this, &QWidget::close);
    addAction(escape);

    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);

    // A query's result is made on ahead while the clerk looks at the first pages.
    ahead_ = new QTimer(this);
    // With no interval the timer fires whenever the event loop has nothing else to do, so each
    // piece of work must be short to keep the window responsive.
    ahead_->setInterval(0);
    connect(ahead_, &QTimer::timeout, this, [this] {
        // An error stops the timer; otherwise the same failure could come back at every tick.
        if (!pages_ || !ui::guarded([this] {
                if (!pages_->workAhead()) ahead_->stop();
            }))
            ahead_->stop();
    });
    // With no pages yet this disables the commands. Close and Esc are not in commands_, so they
    // work at all times.
    updateState();
}

Preview::~Preview() = default;

QAction* Preview::command(const QString& hint, const QString& glyph, std::function<void()> handler) {
    auto* a = new QAction(glyphIcon(glyph), hint, this);
    // The hint is also the key by which action() finds the command.
    a->setToolTip(hint);
    a->setStatusTip(QString());
    addAction(a);
    ui::onSignal(a, &QAction::triggered, std::move(handler));
    commands_.append(a);
    return a;
}

// Gives null for an unknown hint, and callers here use the result unchecked: the hints they pass
// must match the constructor's texts exactly.
QAction* Preview::action(const QString& hint) const {
    for (QAction* a : commands_)
        if (a->toolTip() == hint) return a;
    return nullptr;
}

void Preview::showProgress(int percent) {
    status_->setText(u"%1%"_s.arg(percent));
    // Painted at once, since the caller may be busy and not return to the event loop for a while.
    status_->repaint();
}

void Preview::setPages(std::unique_ptr<Pages> pages) {
    pages_ = std::move(pages);
    // No page has this number, so showPage fetches page 0 even when page 0 of the earlier pages
    // was on show.
    current_ = -1;
    showPage(0);
    ahead_->start();
}

void Preview::showPage(int n) {
    if (!pages_) return;
    // Needs at least one page, as the upper bound must not fall below 0. Of 5 pages, a request for
    // 7 shows index 4.
    n = std::clamp(n, 0, pages_->count() - 1);
    // Asking for the page already shown, as a resize does, neither makes it again nor scrolls to
    // the top; only the zoom is worked out anew.
    if (n != current_) {
        view_->setPage(pages_->page(n));
        current_ = n;
        scroll_->verticalScrollBar()->setValue(0);
    }
    // The zoom follows setPage because it depends on the size of the page now in the view.
    if (action(u"Zoom to width"_s)->isChecked())
        zoomToWidth();
    else if (action(u"Zoom to fit"_s)->isChecked())
        zoomToFit();
    else
        zoom100();
    updateState();
}

QString Preview::statusText() const { return status_->text(); }

void Preview::updateState() {
    const bool ready = pages_ != nullptr && !loading_;
    for (QAction* a : commands_) a->setEnabled(ready);
    // The label is left alone here, so the percentage of a load stays visible.
    if (!ready) return;
    status_->setText(u"Page %1 of %2"_s.arg(current_ + 1).arg(pages_->count()));
}

void Preview::zoomToWidth() {
    // The page is taller than the view at this scale: leave room for the vertical bar.
    const double width =
        scroll_->width() - 2 * scroll_->frameWidth() - scroll_->verticalScrollBar()->sizeHint().width() - 2 * kGap;
    // With a scroll area 800 wide, a frame of 1 and a bar of 14, 760 pixels remain; over 210 mm
    // that is about 3.62 pixels per mm. The lower bound keeps the scale positive in a very narrow
    // window.
    view_->setScale(std::max(0.5, width / view_->pageMm().width()));
}

void Preview::zoomToFit() {
    const QSize v = scroll_->viewport()->size() - QSize(2 * kGap, 2 * kGap);
    // The tighter direction decides: 760 by 536 free pixels give 3.62 across and 1.80 down for A4,
    // so the scale is 1.80.
    view_->setScale(
        std::max(0.2, std::min(v.width() / view_->pageMm().width(), v.height() / view_->pageMm().height())));
}

// At 96 dots per inch this is about 3.78 pixels per mm.
void Preview::zoom100() { view_->setScale(logicalDpiX() / 25.4); }

void Preview::printerSetup() {
    if (!pages_) return;
    QPrintDialog dialog(&printer_, this);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, pages_->count());
    nameFilesByName(dialog);
    // Nothing is printed here: the dialog stores accepted choices in printer_, which print() uses
    // later.
    dialog.exec();
}

bool Preview::print() {
    if (!pages_) return false;
    return printPages(*pages_, printer_, this);
}

void Preview::saveTo(const QString& path) {
    if (pages_) reportfile::save(path, *pages_);
}

void Preview::loadFrom(const QString& path) {
    // A large file is read while the preview goes on painting and can be closed, which stops
    // the reading; its commands wait meanwhile.
    loading_ = true;
    updateState();
    // Runs on every way out, an exception included. After a successful load showPage still finds
    // loading_ set, so it is this last updateState that enables the commands and replaces the
    // percentage with the page number.
    const auto done = qScopeGuard([this] {
        loading_ = false;
        updateState();
    });
    auto loaded = reportfile::load(path, [this](int percent) {
        showProgress(percent);
        // Lets paint and close events through; once the window is closed, the false returned below
        // ends the reading.
        QCoreApplication::processEvents();
        return isVisible();
    });
    // A stopped load leaves the earlier pages in place.
    if (!loaded) return;
    // The timer was serving the pages about to be replaced; unlike setPages, this does not start
    // it again.
    ahead_->stop();
    pages_ = std::move(loaded);
    current_ = -1;
    showPage(0);
}

void Preview::saveReport() {
    const QString path = ui::fileToSave(this, u"Save Report"_s, QString(), kFileFilter);
    if (path.isEmpty()) return;
    // A name without a suffix gets one: week becomes week.trp, while week.old stays as typed.
    saveTo(QFileInfo(path).suffix().isEmpty() ? path + u".trp"_s : path);
}

void Preview::loadReport() {
    const QString path = ui::fileToOpen(this, u"Load Report"_s, QString(), kFileFilter);
    if (path.isEmpty()) return;
    loadFrom(path);
}

void Preview::closeEvent(QCloseEvent* event) {
    ahead_->stop();
    event->accept();
    QMainWindow::closeEvent(event);
    // Emitted last, when the base class has finished with the event.
    Q_EMIT closed();
}

bool Preview::event(QEvent* event) {
    // The window that started the preview counts as activated again when the focus comes back.
    if (event->type() == QEvent::WindowActivate) ui::Form::leaveActive();
    // Put off until the event has been handled, when the scroll area has its new size; zooming now
    // would measure the old one. The pages are tested when the timer fires, and the call is
    // dropped if the window is destroyed first.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        QTimer::singleShot(0, this, [this] {
            if (pages_) showPage(current_);
        });
    return QMainWindow::event(event);
}

}  // namespace kit::report
