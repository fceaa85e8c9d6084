// tarvelo-bench-grid [--data DIR] [--reps N] [NAME…]: the invoice grid over a million rows, timed
// beside the plain SQLite C API doing the least work that shows the same screen. Each figure is
// the median of several repetitions, ours and the reference taking turns so both see the same
// caches. One line per figure: NAME key=value …

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Store.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/dbcontrols/DataSource.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/TableCursor.h"
#include "support/BenchSupport.h"

using namespace Qt::StringLiterals;

namespace {

using namespace bench;

constexpr int kSteps = 20;  // Up presses in grid_step_back
const QStringList kNames = {u"grid_open"_s, u"grid_last"_s, u"grid_step_back"_s, u"grid_memory"_s};

// --- the reference: the C API straight ------------------------------------------------------

class Ref {
public:
    explicit Ref(const QByteArray& path) {
        if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const std::string text = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path.toStdString() + ": " + text);
        }
    }
    ~Ref() { sqlite3_close(db_); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) fail(sql);
        return s;
    }

    long long count() {
        sqlite3_stmt* s = prepare("SELECT count(*) FROM Nakladnaya");
        if (sqlite3_step(s) != SQLITE_ROW) fail("count");
        const long long n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return n;
    }

    // Steps a prepared statement to its end, copying every value out as a program would.
    int readAll(sqlite3_stmt* s) {
        int rows = 0;
        for (int rc; (rc = sqlite3_step(s)) != SQLITE_DONE; ++rows) {
            if (rc != SQLITE_ROW) fail("step");
            readRow(s);
        }
        sqlite3_reset(s);
        return rows;
    }

    void readRow(sqlite3_stmt* s) {
        const int columns = sqlite3_column_count(s);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    sink_ += double(sqlite3_column_int64(s, c));
                    break;
                case SQLITE_FLOAT:
                    sink_ += sqlite3_column_double(s, c);
                    break;
                case SQLITE_TEXT:
                    text_.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
                    break;
                default:
                    break;
            }
        }
    }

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

    [[noreturn]] void fail(const char* what) {
        throw std::runtime_error(std::string("reference ") + what + ": " + sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
    double sink_ = 0;
    std::string text_;
};

// --- ours: cursor, data source and grid as a window has them ---------------------------------

struct OpenGrid {
    // Declared in this order so the grid goes first, then its source, then the cursor.
    std::unique_ptr<kit::TableCursor> cursor;
    std::unique_ptr<kit::DataSource> source;
    std::unique_ptr<kit::DBGrid> grid;
};

// Counts the paint events of a widget, to see how often a step paints the viewport.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Opens the grid and returns once its first screen is painted and the events it posted (delayed
// layout, resize timers) have run: only then can the clerk use the window.
std::unique_ptr<OpenGrid> openGrid(QWidget* host) {
    auto g = std::make_unique<OpenGrid>();
    std::vector<std::pair<const char*, double>> phases;
    auto t = Clock::now();
    const auto phase = [&](const char* name) {
        phases.emplace_back(name, msSince(t));
        t = Clock::now();
    };
    g->cursor = std::make_unique<kit::TableCursor>(nullptr, u"Nakladnaya.DB"_s, data::kAlias);
    g->cursor->setIndexFieldNames(u"NtID"_s);
    g->cursor->open();
    phase("cursor open");
    g->source = std::make_unique<kit::DataSource>(g->cursor.get(), nullptr);
    g->grid = std::make_unique<kit::DBGrid>(host, g->source.get());
    PaintCounter counter;
    g->grid->viewport()->installEventFilter(&counter);
    phase("grid made");
    g->grid->setGeometry(host->rect());
    g->grid->show();
    g->grid->setFocus();
    phase("shown");
    // The event loop paints the new grid once, after its delayed layout; a repaint forced
    // before that would paint it twice.
    QApplication::processEvents();
    if (counter.paints == 0) g->grid->repaint();
    phase("painted, posted events run");
    g->grid->viewport()->removeEventFilter(&counter);
    if (verbose()) {
        std::fprintf(stderr, "    open:");
        for (const auto& [name, ms] : phases) std::fprintf(stderr, " %s %.2f ms;", name, ms);
        std::fprintf(stderr, " viewport painted %d times\n", counter.paints);
    }
    return g;
}

// Where the time of key presses went, for the verbose breakdown.
struct PressTimes {
    double key = 0, paint = 0, posted = 0;
    int presses = 0;
};
PressTimes pressTimes;

// A key press as the clerk makes it, the synchronous repaint that shows it, and what it posted.
// The whole grid is repainted, not only its viewport: the indicator column and the scroll bar
// change with the current record too.
void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    auto t = Clock::now();
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &up);
    pressTimes.key += msSince(t);
    t = Clock::now();
    w->repaint();
    pressTimes.paint += msSince(t);
    t = Clock::now();
    QApplication::processEvents();
    pressTimes.posted += msSince(t);
    ++pressTimes.presses;
}

// Average of the presses since the last call, then starts over.
void logPresses(const char* what) {
    if (verbose() && pressTimes.presses > 0) {
        const double n = pressTimes.presses;
        std::fprintf(stderr, "    %s, per press: key handling %.2f ms; repaint %.2f ms; posted events %.2f ms\n", what,
                     pressTimes.key / n, pressTimes.paint / n, pressTimes.posted / n);
    }
    pressTimes = {};
}

class Bench {
public:
    Bench(const QString& dataDir, int reps) : reps_(reps) {
        path_ = QDir(dataDir).filePath(data::kDatabaseFile).toUtf8();
        host_.setWindowTitle(u"Накладные"_s);
        host_.resize(900, 450);
        host_.show();
        QApplication::processEvents();
        baseMb_ = peakMb();
    }

    ~Bench() {
        fixture_.reset();
        kit::Database::closeAll();
    }

    void gridOpen() {
        const int reps = reps_ > 0 ? reps_ : 7;
        std::vector<double> ours, ref;
        for (int r = -1; r < reps; ++r) {  // -1: warm-up, not counted
            {
                const auto t = Clock::now();
                Ref db(path_);
                expect(db.screen(screenRows(), false) == screenRows(), "reference first screen");
                if (r >= 0) ref.push_back(msSince(t));
            }
            fixture_.reset();
            kit::Database::closeAll();  // a fresh connection, as a window opening first would have
            QApplication::processEvents();
            const auto t = Clock::now();
            fixture_ = openGrid(&host_);
            if (r >= 0) ours.push_back(msSince(t));
            expect(cursor().recNo() == 0, "first record current after open");
            measureScreen();
            log("grid_open", r, ours, ref);
        }
        report("grid_open", ours, ref);
    }

    void gridLast() {
        ensureOpen();
        const int reps = reps_ > 0 ? reps_ : 15;
        const int n = cursor().recordCount();
        Ref db(path_);
        std::vector<double> ours, ref;
        for (int r = -1; r < reps; ++r) {
            press(grid(), Qt::Key_Home, Qt::ControlModifier);
            expect(cursor().recNo() == 0, "Ctrl+Home reaches the first record");

            pressTimes = {};
            auto t = Clock::now();
            press(grid(), Qt::Key_End, Qt::ControlModifier);
            const double ms = msSince(t);
            logPresses("Ctrl+End");
            expect(cursor().recNo() == n - 1, "Ctrl+End reaches the last record");

            t = Clock::now();
            expect(db.screen(screenRows(), true) == screenRows(), "reference last screen");
            if (r >= 0) {
                ours.push_back(ms);
                ref.push_back(msSince(t));
            }
            log("grid_last", r, ours, ref);
        }
        report("grid_last", ours, ref);
    }

    void gridStepBack() {
        ensureOpen();
        const int reps = reps_ > 0 ? reps_ : 15;
        const int n = cursor().recordCount();
        Ref db(path_);
        std::vector<double> ours, ref;
        for (int r = -1; r < reps; ++r) {
            press(grid(), Qt::Key_End, Qt::ControlModifier);
            expect(cursor().recNo() == n - 1, "Ctrl+End reaches the last record");

            pressTimes = {};
            auto t = Clock::now();
            for (int i = 0; i < kSteps; ++i) press(grid(), Qt::Key_Up);
            const double ms = msSince(t);
            logPresses("Up");
            expect(cursor().recNo() == n - 1 - kSteps, "Up steps back one record each");

            // The reference reads the same records one by one, each the one before the last read.
            sqlite3_stmt* lastRow = db.prepare("SELECT NtID, NID FROM Nakladnaya ORDER BY NtID DESC, NID DESC LIMIT 1");
            expect(sqlite3_step(lastRow) == SQLITE_ROW, "reference last row");
            double ntid = sqlite3_column_double(lastRow, 0), nid = sqlite3_column_double(lastRow, 1);
            sqlite3_finalize(lastRow);
            t = Clock::now();
            sqlite3_stmt* before = db.prepare(
                "SELECT rowid, * FROM Nakladnaya WHERE (NtID, NID) < (?, ?) ORDER BY NtID DESC, NID DESC LIMIT 1");
            for (int i = 0; i < kSteps; ++i) {
                sqlite3_bind_double(before, 1, ntid);
                sqlite3_bind_double(before, 2, nid);
                expect(sqlite3_step(before) == SQLITE_ROW, "reference row before");
                db.readRow(before);
                ntid = sqlite3_column_double(before, 4);
                nid = sqlite3_column_double(before, 1);
                sqlite3_reset(before);
            }
            sqlite3_finalize(before);
            if (r >= 0) {
                ours.push_back(ms);
                ref.push_back(msSince(t));
            }
            log("grid_step_back", r, ours, ref);
        }
        report("grid_step_back", ours, ref, kSteps);
    }

    void gridMemory() {
        // The user's path once more, so the figure means the same when run alone.
        ensureOpen();
        press(grid(), Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < kSteps; ++i) press(grid(), Qt::Key_Up);
        std::printf("grid_memory rows=%d peak_mb=%.1f rss_mb=%.1f base_mb=%.1f limit_mb=150\n", cursor().recordCount(),
                    statusMb("VmHWM"), statusMb("VmRSS"), baseMb_);
        std::fflush(stdout);
    }

private:
    kit::TableCursor& cursor() { return *fixture_->cursor; }
    kit::DBGrid* grid() { return fixture_->grid.get(); }

    void ensureOpen() {
        if (fixture_) return;
        fixture_ = openGrid(&host_);
        measureScreen();
    }

    // Rows the grid shows (its model holds just those): as many as the reference reads.
    int screenRows() {
        if (screenRows_ == 0) {
            // Before any grid was measured: one opened just to count, then closed.
            auto g = openGrid(&host_);
            screenRows_ = g->grid->model()->rowCount();
        }
        return screenRows_;
    }

    void measureScreen() {
        const int rows = grid()->model()->rowCount();
        expect(screenRows_ == 0 || rows == screenRows_, "rows on screen stay the same");
        screenRows_ = rows;
    }

    void log(const char* name, int rep, const std::vector<double>& ours, const std::vector<double>& ref) const {
        if (!verbose() || rep < 0) return;
        std::fprintf(stderr, "  %s rep %d: ours %.2f ms, ref %.2f ms\n", name, rep, ours.back(), ref.back());
    }

    void report(const char* name, const std::vector<double>& ours, const std::vector<double>& ref, int steps = 0) {
        const double o = median(ours), r = median(ref);
        std::printf("%s rows=%d screen=%d", name, cursor().recordCount(), screenRows_);
        if (steps > 0) std::printf(" steps=%d per=total", steps);
        std::printf(" reps=%d ours_ms=%.2f ref_ms=%.2f ratio=%.2f", int(ours.size()), o, r, o / r);
        if (steps > 0) std::printf(" ours_step_ms=%.2f ref_step_ms=%.3f", o / steps, r / steps);
        std::printf("\n");
        std::fflush(stdout);
    }

    int reps_;
    QByteArray path_;
    QWidget host_;
    std::unique_ptr<OpenGrid> fixture_;
    int screenRows_ = 0;
    double baseMb_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, "tarvelo-bench-grid", kNames);
    QApplication app(argc, argv);
    try {
        useOffice(options.dataDir);
        Bench bench(options.dataDir, options.reps);
        for (const QString& name : options.names) {
            if (name == u"grid_open"_s)
                bench.gridOpen();
            else if (name == u"grid_last"_s)
                bench.gridLast();
            else if (name == u"grid_step_back"_s)
                bench.gridStepBack();
            else
                bench.gridMemory();
        }
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-grid: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-grid: %s\n", e.what());
    }
    return 1;
}
