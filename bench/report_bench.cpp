// tarvelo-bench-report [--data DIR] [--reps N] [NAME…]: the goods report over 50,000 goods and the
// warehouse report over 100,000 warehouse rows. Page 1: the time from the start until the preview
// shows its first page and the page count, beside the plain SQLite C API reading that page's rows
// and the count; data_ms is the same start's data work alone (the moment taken, the count, page 1
// laid out) without the window. Print: the whole report printed to PDF through the preview's
// "Print". Each line carries the peak memory of that figure alone (the peak is reset before each).

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

#include "data/Store.h"
#include "kit/report/Pages.h"
#include "kit/report/Pagination.h"
#include "kit/report/Preview.h"
#include "kit/report/Report.h"
#include "kit/report/SnapshotPages.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "reports/Utprintsklad.h"
#include "reports/Utprinttovar.h"
#include "support/BenchSupport.h"
#include "support/PlainSqlite.h"

using namespace Qt::StringLiterals;

namespace {

using namespace bench;

const QStringList kNames = {u"report_goods_page1"_s, u"report_sklad_page1"_s, u"report_goods_print"_s,
                            u"report_sklad_print"_s};

// The peak of what follows only, not of what ran before in this process.
void resetPeak() {
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// --- the reference: the C API straight ------------------------------------------------------

// The first rows of a statement whose one parameter is its row limit.
int readFirst(PlainSqlite& db, const char* sql, int limit) {
    sqlite3_stmt* s = db.prepare(sql);
    sqlite3_bind_int(s, 1, limit);
    const int rows = db.readAll(s);
    sqlite3_finalize(s);
    return rows;
}

struct Subject {
    const char* name;
    kit::Report* report;
    const char* count;  // the reference's count
    const char* page;   // the reference's first page, its row count bound
};

// Starts the report and returns the milliseconds until its preview has shown page 1 with the
// page count; then runs the rest while the preview is open and closes it.
double startAndShow(kit::Report* report, const std::function<void(kit::report::Preview*)>& rest = {}) {
    double ms = -1;
    Clock::time_point t;
    // The page is shown once the event loop has painted the page view with the page on it.
    struct PaintSeen : QObject {
        kit::report::Preview* preview = nullptr;
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && preview->pages()) seen = true;
            return false;
        }
    } paints;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        kit::report::Preview* preview = report->preview();
        if (!preview) return;
        if (!paints.preview) {
            // Seen first while the start shows its progress, before any page; if not, the page
            // is painted once more to be seen.
            paints.preview = preview;
            QWidget* view = preview->findChild<QScrollArea*>()->widget();
            view->installEventFilter(&paints);
            if (preview->pages()) view->update();
        }
        if (!paints.seen) return;
        poll.stop();
        ms = msSince(t);
        expect(preview->statusText().startsWith(u"Page 1 of "_s), "the status bar shows the page position");
        if (rest) rest(preview);
        preview->close();
    });
    poll.start();
    t = Clock::now();
    report->start();
    expect(ms >= 0, "the preview showed its first page");
    return ms;
}

class Bench {
public:
    Bench(const QString& dataDir, int reps) : reps_(reps), path_(QDir(dataDir).filePath(data::kDatabaseFile).toUtf8()) {
        tovar_ = std::make_unique<Tfmprinttovar>();
        sklad_ = std::make_unique<TFmprintsklad>();
    }
    ~Bench() {
        sklad_.reset();
        tovar_.reset();
        kit::Database::closeAll();
    }

    Subject goods() {
        return {"report_goods", tovar_->QuickRep1, "SELECT count(*) FROM Tovar",
                "SELECT * FROM Tovar ORDER BY TID, rowid LIMIT ?"};
    }
    Subject sklad() {
        return {"report_sklad", sklad_->QuickRep1, "SELECT count(*) FROM (select * from tovar, sklad where TID=STID)",
                "select * from tovar, sklad where TID=STID LIMIT ?"};
    }

    void page1(const Subject& s) {
        const int reps = reps_ > 0 ? reps_ : 7;
        std::vector<double> ours, ref, data;
        int rows = 0, pages = 0;
        resetPeak();
        for (int r = -1; r < reps; ++r) {  // -1: warm-up, not counted
            const auto t = Clock::now();
            {
                PlainSqlite db(path_, PlainSqlite::Mode::Read);
                rows = int(db.scalar(s.count));
                const kit::report::Pagination p(s.report->layout(), rows);
                pages = p.pageCount();
                expect(readFirst(db, s.page, p.rowCount(0)) == p.rowCount(0), "reference first page");
            }
            const double refMs = msSince(t);
            const double oursMs = startAndShow(s.report, [&](kit::report::Preview* preview) {
                expect(preview->statusText() == u"Page 1 of %1"_s.arg(pages), "the page count");
            });
            // The same data work without the window: the moment taken, counted, page 1 laid out.
            const auto d = Clock::now();
            double snapshotMs = 0;
            {
                kit::report::SnapshotPages alone(s.report->layout(), *s.report->dataSet());
                snapshotMs = msSince(d);
                expect(alone.count() == pages && !alone.page(0).runs.isEmpty(), "page 1 without the window");
            }
            const double dataMs = msSince(d);
            if (verbose())
                std::fprintf(stderr, "    data alone: moment and count %.2f ms, page 1 laid out %.2f ms\n", snapshotMs,
                             dataMs - snapshotMs);
            if (r >= 0) {
                ours.push_back(oursMs);
                ref.push_back(refMs);
                data.push_back(dataMs);
            }
            if (verbose() && r >= 0)
                std::fprintf(stderr, "  %s_page1 rep %d: ours %.2f ms, ref %.2f ms\n", s.name, r, oursMs, refMs);
        }
        const double o = median(ours), f = median(ref), dm = median(data);
        std::printf(
            "%s_page1 rows=%d pages=%d reps=%d ours_ms=%.2f ref_ms=%.2f ratio=%.2f data_ms=%.2f data_ratio=%.2f "
            "peak_mb=%.1f\n",
            s.name, rows, pages, int(ours.size()), o, f, o / f, dm, dm / f, peakMb());
        std::fflush(stdout);
    }

    void print(const Subject& s) {
        QTemporaryDir dir;
        QPrinter& printer = s.report->printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(u"report.pdf"_s));
        int pages = 0;
        double ms = 0;
        resetPeak();
        startAndShow(s.report, [&](kit::report::Preview* preview) {
            pages = preview->pages()->count();
            const auto t = Clock::now();
            expect(preview->print(), "printing finished");
            ms = msSince(t);
        });
        const double mb = QFile(printer.outputFileName()).size() / 1048576.0;
        std::printf("%s_print pages=%d ms=%.0f pages_per_s=%.1f pdf_mb=%.1f peak_mb=%.1f\n", s.name, pages, ms,
                    pages / (ms / 1000.0), mb, peakMb());
        std::fflush(stdout);
    }

private:
    int reps_;
    QByteArray path_;
    std::unique_ptr<Tfmprinttovar> tovar_;
    std::unique_ptr<TFmprintsklad> sklad_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, "tarvelo-bench-report", kNames);
    QApplication app(argc, argv);
    try {
        useOffice(options.dataDir);
        Bench bench(options.dataDir, options.reps);
        for (const QString& name : options.names) {
            if (name == u"report_goods_page1"_s)
                bench.page1(bench.goods());
            else if (name == u"report_sklad_page1"_s)
                bench.page1(bench.sklad());
            else if (name == u"report_goods_print"_s)
                bench.print(bench.goods());
            else
                bench.print(bench.sklad());
        }
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-report: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-report: %s\n", e.what());
    }
    return 1;
}
