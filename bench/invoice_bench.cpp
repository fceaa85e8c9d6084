// tarvelo-bench-invoice [--data DIR] [--reps N] [NAME…]: the real invoice window over a million
// invoices, each figure beside its reference measured in the same run: the least work any program
// must do to show the same screen after the same action. That is the same rows and the panel's
// records read with the plain SQLite C API (the change ledger read like any table), and the same
// screen painted by plain Qt widgets (PlainInvoiceWindow). Both are timed from the same start to
// the event loop's painting of the result. One line per figure: NAME key=value …

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/WindowSet.h"
#include "data/Store.h"
#include "editing/Utnakl.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"
#include "kit/store/TableCursor.h"
#include "support/BenchSupport.h"
#include "support/PlainInvoiceWindow.h"
#include "support/PlainSqlite.h"

using namespace Qt::StringLiterals;
using namespace bench;

namespace {

const QStringList kNames = {u"invoice_open"_s,   u"invoice_last"_s,   u"invoice_first"_s,  u"invoice_drag50"_s,
                            u"invoice_drag90"_s, u"invoice_append"_s, u"invoice_move"_s,   u"foreign_other"_s,
                            u"foreign_same"_s,   u"invoice_step"_s,   u"invoice_peak_mb"_s};
constexpr double kBar = 1.5;
const QSize kWindowSize(960, 517);

// An invoice's place in the window's order.
struct Key {
    double ntid = 0, nid = 0;
};

// --- the reference's reads: the C API straight -----------------------------------------------

QString numberText(sqlite3_stmt* s, int column, bool money) {
    if (sqlite3_column_type(s, column) == SQLITE_NULL) return {};
    const double v = sqlite3_column_double(s, column);
    return money ? kit::formats::locale().toCurrencyString(v, {}, 2) : kit::formats::locale().toString(v, 'g', 15);
}

QString dateText(sqlite3_stmt* s, int column) {
    const QDate d = QDate::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column))),
                                      Qt::ISODate);
    return d.isValid() ? kit::formats::locale().toString(d, QLocale::ShortFormat) : QString();
}

// The invoice window's columns, then the rest of the statement.
std::string invoiceSelect(const char* rest) {
    return std::string("SELECT NID, NDate, NpokID, NtID, \"Nkol-vo\", NCena, NSum FROM Nakladnaya ") + rest;
}

class Reads : public PlainSqlite {
public:
    // Write: as the program writes, durably.
    Reads(const QByteArray& path, Mode mode)
        : PlainSqlite(path, mode),
          dataVersion_(prepare("PRAGMA data_version")),
          ledger_(prepare("SELECT changes, rows FROM kit_changes")),
          first_(prepare(invoiceSelect("ORDER BY NtID, NID LIMIT ?").c_str())),
          last_(prepare(invoiceSelect("ORDER BY NtID DESC, NID DESC LIMIT ?").c_str())),
          at_(prepare(invoiceSelect("WHERE (NtID, NID) >= (?, ?) ORDER BY NtID, NID LIMIT ?").c_str())),
          goods_(prepare("SELECT TName, TCena FROM Tovar WHERE TID = ? ORDER BY TID LIMIT 1")),
          stock_(prepare("SELECT \"SKol-vo\", SCena, SSum FROM Sklad WHERE StID = ? ORDER BY StID, SID LIMIT 1")) {}
    ~Reads() {
        for (sqlite3_stmt* s : {dataVersion_, ledger_, first_, last_, at_, goods_, stock_}) sqlite3_finalize(s);
    }

    // Whether another connection committed since last asked; the ledger then tells which tables.
    bool othersCommitted() {
        sqlite3_step(dataVersion_);
        const long long now = sqlite3_column_int64(dataVersion_, 0);
        sqlite3_reset(dataVersion_);
        return std::exchange(dataVersion_seen_, now) != now;
    }
    void readLedger() { readAll(ledger_); }

    // The first or last screen, or the one from a key on, in the window's order.
    void first(InvoiceScreen& screen, int rows) { screenOf(first_, screen, rows, false); }
    void last(InvoiceScreen& screen, int rows) { screenOf(last_, screen, rows, true); }
    void at(Key key, InvoiceScreen& screen, int rows) {
        sqlite3_bind_double(at_, 1, key.ntid);
        sqlite3_bind_double(at_, 2, key.nid);
        screenOf(at_, screen, rows, false, 3);
    }

    // The panel's goods item and its first stock place.
    void panel(InvoiceScreen& screen, std::optional<double> ntid) {
        screen.goods.clear();
        screen.stock.clear();
        if (!ntid) return;
        sqlite3_bind_double(goods_, 1, *ntid);
        if (sqlite3_step(goods_) == SQLITE_ROW)
            screen.goods = {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(goods_, 0))),
                            numberText(goods_, 1, true)};
        sqlite3_reset(goods_);
        sqlite3_bind_double(stock_, 1, *ntid);
        if (sqlite3_step(stock_) == SQLITE_ROW)
            screen.stock = {numberText(stock_, 0, false), numberText(stock_, 1, true), numberText(stock_, 2, true)};
        sqlite3_reset(stock_);
    }

private:
    void screenOf(sqlite3_stmt* s, InvoiceScreen& screen, int rows, bool backwards, int limitAt = 1) {
        sqlite3_bind_int(s, limitAt, rows);
        screen.rows.clear();
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList row = {numberText(s, 0, false), dateText(s, 1),          numberText(s, 2, false),
                               numberText(s, 3, false), numberText(s, 4, false), numberText(s, 5, true),
                               numberText(s, 6, true)};
            if (backwards)
                screen.rows.prepend(row);
            else
                screen.rows.append(row);
        }
        sqlite3_reset(s);
    }

    sqlite3_stmt *dataVersion_, *ledger_, *first_, *last_, *at_, *goods_, *stock_;
    long long dataVersion_seen_ = -1;
};

// The goods number of a screen's row, if it has one.
std::optional<double> goodsOf(const InvoiceScreen& screen, int row) {
    bool ok = false;
    const double goods = kit::formats::locale().toDouble(screen.rows.value(row).value(3), &ok);
    return ok ? std::optional(goods) : std::nullopt;
}

// What the reference shows once it has the rows: the current row's day and its goods item's panel,
// whose records are read again only for another goods item than the one shown.
void showScreen(Reads& reads, PlainInvoiceWindow& window, InvoiceScreen& screen,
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
    Bench(const QString& dataDir, int reps)
        : reps_(reps), path_(QDir(dataDir).filePath(data::kDatabaseFile).toUtf8()) {}

    ~Bench() { closeWindows(); }

    void run(const QString& name) {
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
        reads_ = std::make_unique<Reads>(path_, PlainSqlite::Mode::Write);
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
                    qPrintable(name), nakl()->recordCount(), screenRows(), int(s.ours.size()), o, r, o / r, kBar,
                    peakMb());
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
                Reads db(path_, PlainSqlite::Mode::Read);
                db.readLedger();
                InvoiceScreen screen;
                db.first(screen, rows);
                ::showScreen(db, *plain, screen);
            });
            plain.reset();
            QApplication::processEvents();
            if (r >= 0) s.add(ours, ref);
        }
        openWindows();
        report(u"invoice_open"_s, s);
    }

    void showScreen(InvoiceScreen& screen, std::optional<std::optional<double>> shownGoods = std::nullopt) {
        ::showScreen(*reads_, *plain_, screen, shownGoods);
    }

    // The reference shows what the window showed before the action, so that it paints the same
    // change; not timed.
    enum class Screen { First, Last };
    void showFrom(Screen which) {
        InvoiceScreen screen;
        which == Screen::First ? reads_->first(screen, screenRows()) : reads_->last(screen, screenRows());
        screen.current = which == Screen::First ? 0 : int(screen.rows.size()) - 1;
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
                toLast ? reads_->last(screen, rows) : reads_->first(screen, rows);
                screen.current = toLast ? int(screen.rows.size()) - 1 : 0;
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
        qint64 nid = 2'000'000;
        InvoiceScreen screen;
        sqlite3_stmt* insert = reads_->prepare(
            "INSERT INTO Nakladnaya (NID, NDate, NpokID, NtID, \"Nkol-vo\", NCena, NSum) "
            "VALUES (?, '2024-03-15', 7, 49999, 3, 120, 360)");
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
                sqlite3_bind_int64(insert, 1, nid++);
                reads_->exec("BEGIN IMMEDIATE");
                expect(sqlite3_step(insert) == SQLITE_DONE, "reference insert");
                reads_->exec("COMMIT");
                sqlite3_reset(insert);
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
        sqlite3_finalize(insert);
        report(u"invoice_append"_s, s);
    }

    // The first invoice given a goods number far from its own, posted: it moves far in the order,
    // and the screen follows it. The reference moves the next first invoice to the same place.
    void moveFar() {
        openWindows();
        Samples s;
        InvoiceScreen screen;
        sqlite3_stmt* update = reads_->prepare("UPDATE Nakladnaya SET NtID = 40000 WHERE NID = ?");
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
                sqlite3_bind_double(update, 1, next);
                reads_->exec("BEGIN IMMEDIATE");
                expect(sqlite3_step(update) == SQLITE_DONE, "reference update");
                reads_->exec("COMMIT");
                sqlite3_reset(update);
                reads_->at(top, screen, rows);
                screen.current = current;
                showScreen(screen);
            });
            if (r >= 0) s.add(ours, ref);
        }
        sqlite3_finalize(update);
        report(u"invoice_move"_s, s);
    }

    // Another program commits; the window looks again, as its activation does, and shows what is
    // now there.
    void foreign(const QString& name, bool invoices) {
        openWindows();
        Samples s;
        PlainSqlite other(path_, PlainSqlite::Mode::Write);
        const char* commit = invoices ? "UPDATE Nakladnaya SET NSum = NSum + 1 WHERE rowid = (SELECT rowid FROM "
                                        "Nakladnaya ORDER BY NtID, NID LIMIT 1)"
                                      : "UPDATE pokupatel SET PokTel = PokTel + 1 WHERE rowid = 1";
        // What the window's activation looks at: its cursors.
        const QList<kit::DataSet*> cursors = Fmnakl->findChildren<kit::DataSet*>();
        InvoiceScreen screen;
        for (int r = -1; r < reps(31); ++r) {
            press(grid(), Qt::Key_Home, Qt::ControlModifier);
            settled();
            reads_->othersCommitted();
            other.exec(commit);
            const double ours = timed([&] {
                for (kit::DataSet* cursor : cursors) cursor->resyncIfStale();
            });
            showFrom(Screen::First);
            reads_->othersCommitted();
            other.exec(commit);
            const int rows = screenRows();
            const double ref = timed([&] {
                if (!reads_->othersCommitted()) return;
                reads_->readLedger();
                if (!invoices) return;  // the ledger says the invoices are as they were
                const std::optional<double> shown = goodsOf(screen, 0);
                reads_->first(screen, rows);
                screen.current = 0;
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
                reads_->first(screen, screenRows());
                screen.current = 0;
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
        std::printf("invoice_peak_mb rows=%d ours_mb=%.1f limit_mb=100\n", nakl()->recordCount(), peakMb());
        std::fflush(stdout);
    }

    int reps_;
    QByteArray path_;
    std::unique_ptr<PlainInvoiceWindow> plain_;
    std::unique_ptr<Reads> reads_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, "tarvelo-bench-invoice", kNames);
    QApplication app(argc, argv);
    try {
        Bench bench(useOffice(options.dataDir), options.reps);
        for (const QString& name : options.names) bench.run(name);
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-invoice: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-invoice: %s\n", e.what());
    }
    return 1;
}
