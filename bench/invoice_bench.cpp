// tarvelo-bench-invoice [--data DIR] [--reps N] [NAME…]: the real invoice window over a million
// invoices, each figure beside a reference measured in the same run: the plain SQLite C API doing the
// least work that shows the same screen, or a plain QTableView doing the least painting.
// One line per figure: NAME key=value …

#include <sqlite3.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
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
#include "kit/store/TableCursor.h"
#include "support/BenchSupport.h"
#include "support/PlainSqlite.h"

using namespace Qt::StringLiterals;
using namespace bench;

namespace {

const QStringList kNames = {u"invoice_open"_s,   u"invoice_last"_s,   u"invoice_first"_s,  u"invoice_drag50"_s,
                            u"invoice_drag90"_s, u"invoice_append"_s, u"invoice_move"_s,   u"foreign_other"_s,
                            u"foreign_same"_s,   u"invoice_step"_s,   u"invoice_peak_mb"_s};

// --- the reference: the C API straight ------------------------------------------------------

class Ref : public PlainSqlite {
public:
    explicit Ref(const QByteArray& path) : PlainSqlite(path, Mode::Write) {}

    long long count() { return scalar("SELECT count(*) FROM Nakladnaya"); }

    // The first or last screen: the count for the scroll bar, then the rows.
    int screen(int rows, bool last) {
        count();
        sqlite3_stmt* s = prepare(last ? "SELECT rowid, * FROM Nakladnaya ORDER BY NtID DESC, NID DESC LIMIT ?"
                                       : "SELECT rowid, * FROM Nakladnaya ORDER BY NtID, NID LIMIT ?");
        sqlite3_bind_int(s, 1, rows);
        const int read = readAll(s);
        sqlite3_finalize(s);
        return read;
    }

    // One screen from a key on, by keyset.
    int screenAt(double ntid, double nid, int rows) {
        sqlite3_stmt* s =
            prepare("SELECT rowid, * FROM Nakladnaya WHERE (NtID, NID) >= (?, ?) ORDER BY NtID, NID LIMIT ?");
        sqlite3_bind_double(s, 1, ntid);
        sqlite3_bind_double(s, 2, nid);
        sqlite3_bind_int(s, 3, rows);
        const int read = readAll(s);
        sqlite3_finalize(s);
        return read;
    }
};

// --- the reference painting: a plain view over a model that never changes -------------------

class StaticModel : public QAbstractTableModel {
public:
    StaticModel(int rows, int columns) : rows_(rows), columns_(columns) {}
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return columns_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return QString::number(index.row() * 7 + index.column());
    }
    void touch(int row) { Q_EMIT dataChanged(index(row, 0), index(row, columns_ - 1)); }

private:
    int rows_, columns_;
};

// --- ours: the invoice window as the clerk has it -------------------------------------------

void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &up);
}

// What the clerk waits for: the events the step posted run, and what it changed is painted.
void settled() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// An action's own work, to its return (what the reference's reads stand beside), and the whole
// of it with the window's repainting.
struct Timed {
    double work = 0, window = 0;
};

Timed timed(const std::function<void()>& action) {
    const auto t = Clock::now();
    action();
    const double work = msSince(t);
    settled();
    return {work, msSince(t)};
}

// A figure's repetitions: ours, the reference's, and where measured the window's whole response
// and the grid alone's.
struct Samples {
    std::vector<double> ours, ref, window, alone;

    // An action's work beside the reference, with its repainting and the grid alone's work.
    void add(const Timed& action, const Timed& gridAlone, double refMs) {
        ours.push_back(action.work);
        window.push_back(action.window);
        alone.push_back(gridAlone.work);
        ref.push_back(refMs);
    }
};

// The same grid alone over a cursor of its own, without the window's edits, panels and calendar:
// the grid's and the cursor's own share of an action, beside the window's whole response.
struct GridAlone {
    GridAlone() {
        cursor.setIndexFieldNames(u"NtID"_s);
        source = new kit::DataSource(&cursor, &host);
        grid = new kit::DBGrid(&host, source);
        grid->setGeometry(0, 0, 714, 190);
        host.resize(714, 190);
        cursor.open();
        host.show();
        settled();
        grid->setFocus();
    }

    kit::TableCursor cursor{nullptr, u"Nakladnaya.DB"_s, data::kAlias};
    QWidget host;
    kit::DataSource* source = nullptr;
    kit::DBGrid* grid = nullptr;
};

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
        Fmnakl->resize(960, 517);
        Fmnakl->show();
        while (!Fmnakl->isVisible() || grid()->model()->rowCount() == 0) QApplication::processEvents();
        settled();
        grid()->setFocus();
    }

    void closeWindows() {
        if (!Fmnakl) return;
        app::destroyWindowSet();
        QApplication::processEvents();
    }

    // window_ms, where measured, is the same action with the whole window's repainting; grid_ms the
    // same action on the grid alone (GridAlone), with grid_ratio beside the same reference.
    void report(const QString& name, const Samples& s, double bar) {
        const double o = median(s.ours), r = median(s.ref);
        std::printf("%s rows=%d screen=%d reps=%d ours_ms=%.3f ref_ms=%.3f ratio=%.2f bar=%.1f", qPrintable(name),
                    nakl()->recordCount(), screenRows(), int(s.ours.size()), o, r, o / r, bar);
        if (!s.window.empty()) std::printf(" window_ms=%.3f", median(s.window));
        if (!s.alone.empty()) std::printf(" grid_ms=%.3f grid_ratio=%.2f", median(s.alone), median(s.alone) / r);
        std::printf(" peak_mb=%.1f\n", peakMb());
        std::fflush(stdout);
    }

    // The window shown with its first screen, from a fresh start of the program's windows.
    void open() {
        Samples s;
        for (int r = -1; r < reps(5); ++r) {
            closeWindows();
            kit::Database::closeAll();
            app::createWindowSet();
            auto t = Clock::now();
            Fmnakl->resize(960, 517);
            Fmnakl->show();
            while (!Fmnakl->isVisible() || grid()->model()->rowCount() == 0) QApplication::processEvents();
            settled();
            const double ms = msSince(t);
            const int rows = screenRows();
            t = Clock::now();
            {
                Ref db(path_);
                expect(db.screen(rows, false) == rows, "reference first screen");
            }
            if (r >= 0) {
                s.ours.push_back(ms);
                s.ref.push_back(msSince(t));
            }
        }
        grid()->setFocus();
        report(u"invoice_open"_s, s, 1.5);
    }

    void jump(const QString& name, bool toLast) {
        openWindows();
        Ref db(path_);
        Samples s;
        for (int r = -1; r < reps(15); ++r) {
            press(grid(), toLast ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
            settled();
            auto t = Clock::now();
            press(grid(), toLast ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier);
            settled();
            const double ms = msSince(t);
            expect(nakl()->recNo() == (toLast ? nakl()->recordCount() - 1 : 0), "Ctrl+End/Home reaches the end");
            t = Clock::now();
            expect(db.screen(screenRows(), toLast) == screenRows(), "reference screen");
            if (r >= 0) {
                s.ours.push_back(ms);
                s.ref.push_back(msSince(t));
            }
        }
        report(name, s, 1.5);
    }

    // The bar dragged to a fraction of its length: the grid shows the rows at the key found there.
    void drag(const QString& name, double fraction) {
        openWindows();
        Ref db(path_);
        Samples s;
        QScrollBar* bar = grid()->rowBar();
        GridAlone g;
        for (int r = -1; r < reps(15); ++r) {
            const int value = int(fraction * bar->maximum()) + r;  // a new place each time
            press(g.grid, Qt::Key_Home, Qt::ControlModifier);
            settled();
            const Timed gridMs = timed([&] { g.grid->rowBar()->setValue(value); });
            press(grid(), Qt::Key_Home, Qt::ControlModifier);
            settled();
            const Timed ms = timed([&] { bar->setValue(value); });
            const double ntid = Fmnakl->naklNtID->asFloat(), nid = Fmnakl->naklNID->asFloat();
            const auto t = Clock::now();
            expect(db.screenAt(ntid, nid, screenRows()) > 0, "reference screen at the key");
            if (r >= 0) s.add(ms, gridMs, msSince(t));
        }
        report(name, s, 2.0);
    }

    static void type(kit::DBEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &key);
        }
    }

    // A new invoice typed into the six edits, checked and posted by "Добавить запись".
    void append() {
        openWindows();
        Ref db(path_);
        Samples s;
        qint64 nid = 2'000'000;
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
            const Timed ms = timed([] { Fmnakl->Button1->click(); });
            nakl()->cancel();  // the next blank one goes again
            settled();
            const auto t = Clock::now();
            sqlite3_stmt* insert = db.prepare(
                "INSERT INTO Nakladnaya (NID, NDate, NpokID, NtID, \"Nkol-vo\", NCena, NSum) "
                "VALUES (?, '2024-03-15', 7, 49999, 3, 120, 360)");
            sqlite3_bind_int64(insert, 1, nid++);
            db.exec("BEGIN");
            expect(sqlite3_step(insert) == SQLITE_DONE, "reference insert");
            db.exec("COMMIT");
            sqlite3_finalize(insert);
            db.screenAt(49999, 0, screenRows());
            if (r >= 0) {
                s.ours.push_back(ms.work);
                s.window.push_back(ms.window);
                s.ref.push_back(msSince(t));
            }
        }
        report(u"invoice_append"_s, s, 2.0);
    }

    // An invoice given a goods number far from its own, posted: it moves far in the order.
    void moveFar() {
        openWindows();
        Ref db(path_);
        Samples s;
        GridAlone g;
        kit::Field& goods = g.cursor.fieldByName(u"NtID"_s);
        for (int r = -1; r < reps(11); ++r) {
            const bool forth = r % 2 == 0;
            press(g.grid, Qt::Key_Home, Qt::ControlModifier);
            settled();
            g.cursor.edit();
            goods.setValue(forth ? 40001.0 : 2.0);
            const Timed gridMs = timed([&] { g.cursor.post(); });
            press(grid(), Qt::Key_Home, Qt::ControlModifier);
            settled();
            const double nid = Fmnakl->naklNID->asFloat();
            type(Fmnakl->DBEdit4, forth ? u"40000"_s : u"1"_s);
            settled();
            const Timed ms = timed([] { Fmnakl->nakl->post(); });
            const auto t = Clock::now();
            sqlite3_stmt* update = db.prepare("UPDATE Nakladnaya SET NtID = ? WHERE NID = ?");
            sqlite3_bind_double(update, 1, forth ? 1 : 40000);
            sqlite3_bind_double(update, 2, nid);
            db.exec("BEGIN");
            expect(sqlite3_step(update) == SQLITE_DONE, "reference update");
            db.exec("COMMIT");
            sqlite3_finalize(update);
            db.screenAt(forth ? 1 : 40000, 0, screenRows());
            if (r >= 0) s.add(ms, gridMs, msSince(t));
        }
        report(u"invoice_move"_s, s, 2.0);
    }

    // Another program commits; the window looks again, as its activation does, and shows what is
    // now there.
    void foreign(const QString& name, bool invoices) {
        openWindows();
        Ref db(path_);
        Samples s;
        GridAlone g;
        const char* commit = invoices ? "UPDATE Nakladnaya SET NSum = NSum + 1 WHERE rowid = (SELECT rowid FROM "
                                        "Nakladnaya ORDER BY NtID, NID LIMIT 1)"
                                      : "UPDATE pokupatel SET PokTel = PokTel + 1 WHERE rowid = 1";
        // What the window's activation looks at: its cursors.
        const QList<kit::DataSet*> cursors = Fmnakl->findChildren<kit::DataSet*>();
        for (int r = -1; r < reps(15); ++r) {
            press(g.grid, Qt::Key_Home, Qt::ControlModifier);
            press(grid(), Qt::Key_Home, Qt::ControlModifier);
            settled();
            db.exec(commit);
            const Timed gridMs = timed([&] { g.cursor.resyncIfStale(); });
            const Timed ms = timed([&] {
                for (kit::DataSet* cursor : cursors) cursor->resyncIfStale();
            });
            const auto t = Clock::now();
            db.screenAt(0, 0, screenRows());
            if (r >= 0) s.add(ms, gridMs, msSince(t));
        }
        report(name, s, 2.0);
    }

    // One Down key, against a plain view repainting one changed row.
    void step() {
        openWindows();
        StaticModel model(screenRows(), grid()->model()->columnCount());
        QTableView plain;
        plain.setModel(&model);
        plain.resize(grid()->size());
        plain.show();
        GridAlone g;
        settled();
        Samples s;
        for (int r = -1; r < reps(21); ++r) {
            if (r % 8 == 0) {
                press(grid(), Qt::Key_Home, Qt::ControlModifier);
                press(g.grid, Qt::Key_Home, Qt::ControlModifier);
                settled();
            }
            const Timed ms = timed([this] { press(grid(), Qt::Key_Down); });
            const Timed gridMs = timed([&] { press(g.grid, Qt::Key_Down); });
            const auto t = Clock::now();
            model.touch(r % model.rowCount(QModelIndex()));
            settled();
            if (r >= 0) {
                s.ours.push_back(ms.window);
                s.alone.push_back(gridMs.window);
                s.ref.push_back(msSince(t));
            }
        }
        report(u"invoice_step"_s, s, 2.0);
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
        std::printf("invoice_peak_mb rows=%d peak_mb=%.1f limit_mb=100\n", nakl()->recordCount(), peakMb());
        std::fflush(stdout);
    }

    int reps_;
    QByteArray path_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, "tarvelo-bench-invoice", kNames);
    QApplication app(argc, argv);
    try {
        // The figures write invoices: they do so on a copy, so that the office stays as it was made.
        QTemporaryDir scratch;
        const QString copy = scratch.filePath(data::kDatabaseFile);
        if (!scratch.isValid() || !QFile::copy(QDir(options.dataDir).filePath(data::kDatabaseFile), copy))
            throw std::runtime_error("cannot copy the office to " + scratch.path().toStdString());
        useOffice(scratch.path());
        Bench bench(scratch.path(), options.reps);
        for (const QString& name : options.names) bench.run(name);
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-invoice: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-invoice: %s\n", e.what());
    }
    return 1;
}
