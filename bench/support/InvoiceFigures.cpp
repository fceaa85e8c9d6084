#include "support/InvoiceFigures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/WindowSet.h"
#include "editing/Utnakl.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/Database.h"
#include "kit/store/Formats.h"
#include "kit/store/Statement.h"
#include "kit/store/TableCursor.h"
#include "support/BenchSupport.h"
#include "support/PlainInvoiceWindow.h"

using namespace Qt::StringLiterals;

namespace bench {

namespace {

const QStringList kNames = {u"invoice_open"_s,   u"invoice_last"_s,   u"invoice_first"_s,  u"invoice_drag50"_s,
                            u"invoice_drag90"_s, u"invoice_append"_s, u"invoice_move"_s,   u"foreign_other"_s,
                            u"foreign_same"_s,   u"invoice_step"_s,   u"invoice_peak_mb"_s};
constexpr double kBar = 1.5;
const QSize kWindowSize(960, 517);

// The goods number of a screen's row, if it has one.
std::optional<double> goodsOf(const InvoiceScreen& screen, int row) {
    bool ok = false;
    const double goods = kit::formats::locale().toDouble(screen.rows.value(row).value(3), &ok);
    return ok ? std::optional(goods) : std::nullopt;
}

// What the reference shows once it has the rows: the current row's day and its goods item's panel,
// whose records are read again only for another goods item than the one shown.
void showScreen(PlainReads& reads, PlainInvoiceWindow& window, InvoiceScreen& screen,
                std::optional<std::optional<double>> shownGoods = std::nullopt) {
    const QDate day = kit::formats::locale().toDate(screen.rows.value(screen.current).value(1), QLocale::ShortFormat);
    screen.day = day.isValid() ? day : QDate(1899, 12, 30);
    const std::optional<double> goods = goodsOf(screen, screen.current);
    if (!shownGoods || *shownGoods != goods) reads.panel(screen, goods);
    window.show(screen);
}

QList<int> columnWidths(const kit::DBGrid* grid) {
    QList<int> widths;
    for (int c = 0; c < grid->model()->columnCount(); ++c) widths.append(grid->columnWidth(c));
    return widths;
}

// --- timing ------------------------------------------------------------------------------------

void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &up);
}

// The events the work posted run, and what it changed is painted.
void settled() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// From the start of the work to the painting of its result.
double timed(const std::function<void()>& work) {
    const auto t = Clock::now();
    work();
    settled();
    return msSince(t);
}

struct Samples {
    std::vector<double> ours, ref;
    void add(double o, double r) {
        ours.push_back(o);
        ref.push_back(r);
    }
};

// --- ours: the invoice window as the clerk has it -------------------------------------------

class Bench {
public:
    Bench(OpenReads openReads, QString prefix, int reps)
        : reps_(reps), prefix_(std::move(prefix)), openReads_(std::move(openReads)) {}

    ~Bench() { closeWindows(); }

    void run(const QString& prefixed) {
        const QString name = prefixed.mid(prefix_.size());
        if (name == u"invoice_open"_s) return open();
        if (name == u"invoice_last"_s) return jump(name, true);
        if (name == u"invoice_first"_s) return jump(name, false);
        if (name == u"invoice_drag50"_s) return drag(name, 0.5);
        if (name == u"invoice_drag90"_s) return drag(name, 0.9);
        if (name == u"invoice_append"_s) return append();
        if (name == u"invoice_move"_s) return moveFar();
        if (name == u"foreign_other"_s) return foreign(name, false);
        if (name == u"foreign_same"_s) return foreign(name, true);
        if (name == u"invoice_step"_s) return step();
        peak();
    }

private:
    kit::DBGrid* grid() { return Fmnakl->DBGrid1; }
    kit::TableCursor* nakl() { return Fmnakl->nakl; }
    qint64 highestInvoice() {
        kit::Statement& q =
            kit::Database::byName(nakl()->databaseName()).prepared(u"SELECT max(NID) FROM Nakladnaya"_s);
        qint64 highest = 0;
        while (q.step()) highest = q.value(0).toLongLong();
        q.reset();
        return highest;
    }
    int screenRows() { return grid()->model()->rowCount(); }
    int reps(int fallback) const { return reps_ > 0 ? reps_ : fallback; }

    void openWindows() {
        if (Fmnakl) return;
        app::createWindowSet();
        Fmnakl->resize(kWindowSize);
        Fmnakl->show();
        while (!Fmnakl->isVisible() || grid()->model()->rowCount() == 0) QApplication::processEvents();
        settled();
        grid()->setFocus();
        plain_ = std::make_unique<PlainInvoiceWindow>(kWindowSize, columnWidths(grid()));
        reads_ = openReads_(Access::Write);
        reads_->othersCommitted();
        InvoiceScreen screen;
        reads_->first(screen, screenRows());
        plain_->show(screen);
        settled();
    }

    void closeWindows() {
        plain_.reset();
        reads_.reset();
        if (!Fmnakl) return;
        app::destroyWindowSet();
        QApplication::processEvents();
    }

    // The key of a row the grid shows.
    Key keyOfRow(int row) {
        const auto* model = grid()->model();
        return {model->index(row, 3).data(Qt::EditRole).toDouble(), model->index(row, 0).data(Qt::EditRole).toDouble()};
    }
    int currentScreenRow() { return grid()->currentIndex().row(); }

    void report(const QString& name, const Samples& s) {
        const double o = median(s.ours), r = median(s.ref);
        std::printf("%s rows=%d screen=%d reps=%d ours_ms=%.3f ref_ms=%.3f ratio=%.2f bar=%.1f peak_mb=%.1f\n",
                    qPrintable(prefix_ + name), nakl()->recordCount(), screenRows(), int(s.ours.size()), o, r, o / r,
                    kBar, peakMb());
        std::fflush(stdout);
    }

    // The window made and shown with its first screen, with the program's connection to the office
    // made afresh; beside it a plain window made and the same screen read over a new connection.
    void open() {
        closeWindows();
        Samples s;
        int rows = 0;
        for (int r = -1; r < reps(7); ++r) {
            kit::Database::closeAll();
            TFmnakl* window = nullptr;
            const double ours = timed([&] {
                window = new TFmnakl;
                window->resize(kWindowSize);
                window->show();
                while (!window->isVisible() || window->DBGrid1->model()->rowCount() == 0) QApplication::processEvents();
            });
            rows = window->DBGrid1->model()->rowCount();
            const QList<int> widths = columnWidths(window->DBGrid1);
            delete window;
            kit::Database::closeAll();
            QApplication::processEvents();
            std::unique_ptr<PlainInvoiceWindow> plain;
            const double ref = timed([&] {
                plain = std::make_unique<PlainInvoiceWindow>(kWindowSize, widths);
                const std::unique_ptr<PlainReads> db = openReads_(Access::Read);
                db->readLedger();
                InvoiceScreen screen;
                db->first(screen, rows);
                bench::showScreen(*db, *plain, screen);
            });
            plain.reset();
            QApplication::processEvents();
            if (r >= 0) s.add(ours, ref);
        }
        openWindows();
        report(u"invoice_open"_s, s);
    }

    void showScreen(InvoiceScreen& screen, std::optional<std::optional<double>> shownGoods = std::nullopt) {
        bench::showScreen(*reads_, *plain_, screen, shownGoods);
    }

    // The first or last screen read into `screen`, with its first or last row current.
    enum class Screen { First, Last };
    void readEnd(Screen which, InvoiceScreen& screen, int rows) {
        which == Screen::First ? reads_->first(screen, rows) : reads_->last(screen, rows);
        screen.current = which == Screen::First ? 0 : int(screen.rows.size()) - 1;
    }

    // The reference shows what the window showed before the action, so that it paints the same
    // change; not timed.
    void showFrom(Screen which) {
        InvoiceScreen screen;
        readEnd(which, screen, screenRows());
        showScreen(screen);
        settled();
    }

    // Ctrl+End or Ctrl+Home: the last or first screen.
    void jump(const QString& name, bool toLast) {
        openWindows();
        Samples s;
        InvoiceScreen screen;
        for (int r = -1; r < reps(15); ++r) {
            press(grid(), toLast ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
            settled();
            showFrom(toLast ? Screen::First : Screen::Last);
            const double ours = timed([&] { press(grid(), toLast ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier); });
            expect(nakl()->recNo() == (toLast ? nakl()->recordCount() - 1 : 0), "Ctrl+End/Home reaches the end");
            const int rows = screenRows();
            const double ref = timed([&] {
                if (reads_->othersCommitted()) reads_->readLedger();
                readEnd(toLast ? Screen::Last : Screen::First, screen, rows);
                showScreen(screen);
            });
            if (r >= 0) s.add(ours, ref);
        }
        report(name, s);
    }

    // The bar dragged to a fraction of its length: the screen of the key found there.
    void drag(const QString& name, double fraction) {
        openWindows();
        Samples s;
        QScrollBar* bar = grid()->rowBar();
        InvoiceScreen screen;
        for (int r = -1; r < reps(15); ++r) {
            const int value = int(fraction * bar->maximum()) + r;  // a new place each time
            press(grid(), Qt::Key_Home, Qt::ControlModifier);
            settled();
            showFrom(Screen::First);
            const double ours = timed([&] { bar->setValue(value); });
            const Key key = keyOfRow(0);
            const int rows = screenRows(), current = currentScreenRow();
            const double ref = timed([&] {
                reads_->at(key, screen, rows);
                screen.current = current;
                showScreen(screen);
            });
            expect(screen.rows.size() == rows, "the reference reads the screen at the key");
            if (r >= 0) s.add(ours, ref);
        }
        report(name, s);
    }

    static void type(kit::DBEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &key);
        }
    }

    // A new invoice typed into the edits, checked and posted by "Добавить запись": the next blank
    // invoice shows on the screen after it.
    void append() {
        openWindows();
        Samples s;
        qint64 nid = highestInvoice() + 1;  // a number the office holds would be refused
        InvoiceScreen screen;
        for (int r = -1; r < reps(11); ++r) {
            press(grid(), Qt::Key_End, Qt::ControlModifier);
            settled();
            Fmnakl->Button1->click();  // the blank invoice to type into
            settled();
            type(Fmnakl->DBEdit1, QString::number(nid++));
            type(Fmnakl->DBEdit2, u"15.03.2024"_s);
            type(Fmnakl->DBEdit3, u"7"_s);
            type(Fmnakl->DBEdit4, u"49999"_s);
            type(Fmnakl->DBEdit5, u"3"_s);
            type(Fmnakl->DBEdit6, u"120"_s);
            type(Fmnakl->DBEdit7, u"360"_s);
            settled();
            const double ours = timed([] { Fmnakl->Button1->click(); });
            // The screen: the stored rows from its first one, and the blank invoice at its place.
            const int rows = screenRows(), current = currentScreenRow();
            const Key top = keyOfRow(0);
            nakl()->cancel();  // the next blank one goes again
            settled();
            showFrom(Screen::Last);
            const double ref = timed([&] {
                reads_->insertInvoice(nid++);
                reads_->at(top, screen, rows - 1);
                expect(screen.rows.size() == rows - 1, "the reference reads the screen's stored rows");
                screen.rows.insert(current, QStringList(7, QString()));
                screen.current = current;
                screen.day = QDate(1899, 12, 30);
                reads_->panel(screen, std::nullopt);
                plain_->show(screen);
            });
            if (r >= 0) s.add(ours, ref);
        }
        report(u"invoice_append"_s, s);
    }

    // The first invoice given a goods number far from its own, posted: it moves far in the order,
    // and the screen follows it. The reference moves the next first invoice to the same place.
    void moveFar() {
        openWindows();
        Samples s;
        InvoiceScreen screen;
        for (int r = -1; r < reps(11); ++r) {
            press(grid(), Qt::Key_Home, Qt::ControlModifier);
            settled();
            type(Fmnakl->DBEdit4, u"40000"_s);
            settled();
            const double ours = timed([] { Fmnakl->nakl->post(); });
            expect(Fmnakl->naklNtID->asFloat() == 40000, "the invoice moved");
            const int rows = screenRows(), current = currentScreenRow();
            const Key top = keyOfRow(0);
            press(grid(), Qt::Key_Home, Qt::ControlModifier);
            settled();
            const double next = Fmnakl->naklNID->asFloat();
            showFrom(Screen::First);
            const double ref = timed([&] {
                reads_->moveInvoice(next);
                reads_->at(top, screen, rows);
                screen.current = current;
                showScreen(screen);
            });
            if (r >= 0) s.add(ours, ref);
        }
        report(u"invoice_move"_s, s);
    }

    // Another program commits; the window looks again, as its activation does, and shows what is
    // now there.
    void foreign(const QString& name, bool invoices) {
        openWindows();
        Samples s;
        const std::unique_ptr<PlainReads> other = openReads_(Access::Write);
        const auto commit = [&] { invoices ? other->changeFirstInvoice() : other->changeBuyer(); };
        // What the window's activation looks at: its cursors, in one gesture.
        const QList<kit::DataSet*> cursors = Fmnakl->findChildren<kit::DataSet*>();
        InvoiceScreen screen;
        for (int r = -1; r < reps(31); ++r) {
            press(grid(), Qt::Key_Home, Qt::ControlModifier);
            settled();
            reads_->othersCommitted();
            commit();
            const double ours = timed([&] {
                const kit::Database::Gesture once;
                for (kit::DataSet* cursor : cursors) cursor->resyncIfStale();
            });
            showFrom(Screen::First);
            reads_->othersCommitted();
            commit();
            const int rows = screenRows();
            const double ref = timed([&] {
                if (!reads_->othersCommitted()) return;
                reads_->readLedger();
                if (!invoices) return;  // the ledger says the invoices are as they were
                const std::optional<double> shown = goodsOf(screen, 0);
                readEnd(Screen::First, screen, rows);
                showScreen(screen, shown);
            });
            if (r >= 0) s.add(ours, ref);
        }
        report(name, s);
    }

    // One Down key: the next invoice becomes current on the same screen.
    void step() {
        openWindows();
        Samples s;
        InvoiceScreen screen;
        for (int r = -1; r < reps(21); ++r) {
            if (r % 8 == 0 || r < 0) {
                press(grid(), Qt::Key_Home, Qt::ControlModifier);
                settled();
                readEnd(Screen::First, screen, screenRows());
                showScreen(screen);
                settled();
            }
            const double ours = timed([this] { press(grid(), Qt::Key_Down); });
            const int current = currentScreenRow();
            expect(current == screen.current + 1, "Down moves one row within the screen");
            const std::optional<double> shown = goodsOf(screen, screen.current);
            const double ref = timed([&] {
                screen.current = current;
                showScreen(screen, shown);
            });
            if (r >= 0) s.add(ours, ref);
        }
        report(u"invoice_step"_s, s);
    }

    // Peak memory with the window open and its grid scrolled from one end to the other.
    void peak() {
        openWindows();
        QScrollBar* bar = grid()->rowBar();
        for (int i = 0; i <= 100; ++i) {
            bar->setValue(int(double(i) / 100 * bar->maximum()));
            settled();
        }
        press(grid(), Qt::Key_End, Qt::ControlModifier);
        settled();
        std::printf("%sinvoice_peak_mb rows=%d ours_mb=%.1f limit_mb=100\n", qPrintable(prefix_), nakl()->recordCount(),
                    peakMb());
        std::fflush(stdout);
    }

    int reps_;
    QString prefix_;
    OpenReads openReads_;
    std::unique_ptr<PlainInvoiceWindow> plain_;
    std::unique_ptr<PlainReads> reads_;
};

}  // namespace

QStringList invoiceFigureNames(const QString& prefix) {
    QStringList names;
    for (const QString& name : kNames) names.append(prefix + name);
    return names;
}

void runInvoiceFigures(const QStringList& names, const QString& prefix, const OpenReads& openReads, int reps) {
    Bench bench(openReads, prefix, reps);
    for (const QString& name : names) bench.run(name);
}

}  // namespace bench
