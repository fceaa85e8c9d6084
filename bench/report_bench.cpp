// tarvelo-bench-report [--data DIR] [--reps N] [NAME…]: the goods report over 50,000 goods and the
// warehouse report over 100,000 warehouse rows. Page 1: from the start until the preview has shown
// and painted its first page with the page count, beside the least a program must do for the same
// screen: the plain SQLite C API counting the rows and reading page 1's, and a plain window painting
// the same page. Print growth: the memory printing the warehouse report to PDF takes beyond what
// the process held before it, over the office and over a copy with half its warehouse rows. The
// freeze: the longest the preview's event loop goes without a turn while the preview works ahead.
// On the office server, across each network of support/Network.h, beside plain libpq through the
// same relay: page 1, the whole print of the warehouse report and its freeze. One line per figure:
// NAME key=value …

#include <malloc.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include "data/Store.h"
#include "kit/report/Pages.h"
#include "kit/report/Pagination.h"
#include "kit/report/Preview.h"
#include "kit/report/Printing.h"
#include "kit/report/Report.h"
#include "kit/store/Aliases.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "reports/Utprintsklad.h"
#include "reports/Utprinttovar.h"
#include "support/BenchSupport.h"
#include "support/Network.h"
#include "support/OfficeServer.h"
#include "support/PlainPg.h"
#include "support/PlainPgReport.h"
#include "support/PlainSqlite.h"

using namespace Qt::StringLiterals;

namespace {

using namespace bench;

const QStringList kNames = {u"report_goods_page1"_s,        u"report_sklad_page1"_s,
                            u"report_print_growth"_s,       u"report_sklad_freeze"_s,
                            u"server_report_goods_page1"_s, u"server_report_sklad_page1"_s,
                            u"server_report_sklad_print"_s, u"server_report_sklad_freeze"_s};
constexpr double kPageBar = 1.5, kGrowthBar = 1.2, kPrintBar = 1.5;
constexpr double kFreezeLimitMs = 16;  // a frame of the screen
constexpr int kFreezeSeconds = 2;
constexpr int kReferenceBlock = 4096;  // rows a print reads at a time, as the program's moment
constexpr int kPaperGap = 12;          // pixels of grey the preview leaves around the paper

// The peak of what follows only, not of what ran before in this process.
void resetPeak() {
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// What the process holds now, with the memory it has freed given back first.
double heldMb() {
    malloc_trim(0);
    return statusMb("VmRSS");
}

// --- the reference: the C API straight and a plain window -----------------------------------

// The first rows of a statement whose one parameter is its row limit.
int readFirst(PlainSqlite& db, const char* sql, int limit) {
    sqlite3_stmt* s = db.prepare(sql);
    sqlite3_bind_int(s, 1, limit);
    const int rows = db.readAll(s);
    sqlite3_finalize(s);
    return rows;
}

// A page painted by a plain widget: white paper on grey, then each text's white background and its
// text, then the frames, at the scale the preview shows it.
class PlainPage : public QWidget {
public:
    PlainPage(QWidget* parent, const kit::report::Page& page, QSize size) : QWidget(parent), page_(page) {
        resize(size);
        scale_ = double(size.width() - 2 * kPaperGap) / (page.width / 100.0);
    }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const QRectF paper(kPaperGap, kPaperGap, page_.width / 100.0 * scale_, page_.height / 100.0 * scale_);
        p.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
        p.fillRect(paper, Qt::white);
        p.translate(paper.topLeft());
        const double s = scale_ / 100.0;
        const auto device = [s](const QRect& r) { return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s); };
        p.setPen(Qt::black);
        for (const kit::report::TextRun& run : page_.runs) {
            const QRectF r = device(run.rect);
            p.fillRect(r, Qt::white);
            QFont font(run.font.family);
            font.setPixelSize(std::max(1, int(run.font.points * 25.4 / 72.0 * scale_)));
            font.setBold(run.font.bold);
            font.setItalic(run.font.italic);
            p.setFont(font);
            const int align = run.align == kit::report::Align::Center ? Qt::AlignHCenter : Qt::AlignLeft;
            p.drawText(r, align | Qt::AlignTop | (run.wrap ? Qt::TextWordWrap : Qt::TextSingleLine) | Qt::TextDontClip,
                       run.text);
        }
        p.setBrush(Qt::NoBrush);
        for (const QRect& f : page_.frames) p.drawRect(device(f));
        painted = true;
    }

private:
    kit::report::Page page_;
    double scale_ = 1;
};

// What the preview showed of page 1, for the reference to show the same.
struct Shown {
    kit::report::Page page;
    QRect window;
    QSize view;
    int pages = 0;
    int commands = 0;
};

// The preview's screen drawn by plain Qt widgets: a tool bar of as many buttons with icons of the
// same size and a close button, a status bar with the page position, and the page in a scroll area.
class PlainPreview : public QMainWindow {
public:
    explicit PlainPreview(const Shown& shown) {
        setGeometry(shown.window);
        QToolBar* bar = addToolBar(u"Preview"_s);
        bar->setMovable(false);
        QPixmap pixmap(24, 24);
        pixmap.fill(QColor(0, 0, 96));
        const QIcon icon(pixmap);
        for (int i = 0; i < shown.commands; ++i) bar->addAction(icon, QString::number(i));
        bar->addWidget(new QPushButton(u"&Close"_s, bar));
        auto* scroll = new QScrollArea(this);
        scroll->setBackgroundRole(QPalette::Dark);
        scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        page = new PlainPage(scroll, shown.page, shown.view);
        scroll->setWidget(page);
        setCentralWidget(scroll);
        statusBar()->addWidget(new QLabel(u"Page 1 of %1"_s.arg(shown.pages), this), 1);
    }
    PlainPage* page;
};

struct Subject {
    const char* name;
    kit::Report* report;
    const char* count;    // the reference's count
    const char* page;     // the reference's first page, its row count bound
    QByteArray onServer;  // the reference's statement on the office server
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

// The longest the preview's event loop went without a turn from page 1 on, over a few seconds of
// its working ahead; and the round trips it made meanwhile, across a network.
double longestFreeze(kit::Report* report, Network* net = nullptr, int* trips = nullptr) {
    double longest = 0;
    startAndShow(report, [&](kit::report::Preview*) {
        if (net) net->resetCounts();
        QEventLoop loop;
        QTimer beat, end;
        auto last = Clock::now();
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, msSince(last));
            last = Clock::now();
        });
        QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
        beat.start(0);
        end.start(kFreezeSeconds * 1000);
        loop.exec();
        if (net) *trips = net->flights();
    });
    return longest;
}

// What the preview showed of page 1, as the references must show it.
Shown shownBy(kit::report::Preview* preview) {
    Shown shown;
    shown.pages = preview->pages()->count();
    expect(preview->statusText() == u"Page 1 of %1"_s.arg(shown.pages), "the page count");
    shown.page = preview->pages()->page(0);
    shown.window = preview->geometry();
    shown.view = preview->findChild<QScrollArea*>()->widget()->size();
    shown.commands = int(preview->findChildren<QToolButton*>().size());
    return shown;
}

void showPlainPreview(const Shown& shown) {
    PlainPreview window(shown);
    window.show();
    while (!window.page->painted) QApplication::processEvents();
}

class Bench {
public:
    Bench(const QString& office, int reps) : reps_(reps), office_(office) { makeReports(); }
    ~Bench() {
        dropReports();
        kit::Database::closeAll();
    }

    // The server's tables as it names them, empty values first in the order, as its indexes hold them.
    Subject goods() {
        return {"report_goods", tovar_->QuickRep1, "SELECT count(*) FROM Tovar",
                "SELECT * FROM Tovar ORDER BY TID, rowid LIMIT ?",
                "SELECT tid, tname, tedizm, \"tkol-vo\", tcena, tpid, tsum FROM tovar ORDER BY tid NULLS FIRST, rowid"};
    }
    Subject sklad() {
        return {"report_sklad", sklad_->QuickRep1, "SELECT count(*) FROM (select * from tovar, sklad where TID=STID)",
                "select * from tovar, sklad where TID=STID LIMIT ?", "select * from tovar, sklad where tid=stid"};
    }

    // The reference: the count and page 1's rows read, and a plain window of the preview's size
    // painting the same page where the preview shows it.
    double plainPage1(const Subject& s, const Shown& shown) {
        const auto t = Clock::now();
        PlainSqlite db(QDir(office_).filePath(data::kDatabaseFile).toUtf8(), PlainSqlite::Mode::Read);
        const int rows = int(db.scalar(s.count));
        const kit::report::Pagination p(s.report->layout(), rows);
        expect(p.pageCount() == shown.pages, "the reference counts the pages");
        expect(readFirst(db, s.page, p.rowCount(0)) == p.rowCount(0), "the reference reads page 1");
        showPlainPreview(shown);
        return msSince(t);
    }

    void page1(const Subject& s) {
        const int reps = reps_ > 0 ? reps_ : 9;
        std::vector<double> ours, ref;
        Shown shown;
        for (int r = -1; r < reps; ++r) {  // -1: warm-up, not counted
            const double oursMs =
                startAndShow(s.report, [&](kit::report::Preview* preview) { shown = shownBy(preview); });
            QApplication::processEvents();
            const double refMs = plainPage1(s, shown);
            QApplication::processEvents();
            if (r < 0) continue;
            ours.push_back(oursMs);
            ref.push_back(refMs);
            if (verbose())
                std::fprintf(stderr, "  %s_page1 rep %d: ours %.2f ms, ref %.2f ms\n", s.name, r, oursMs, refMs);
        }
        const double o = median(ours), f = median(ref);
        std::printf("%s_page1 pages=%d reps=%d ours_ms=%.2f ref_ms=%.2f ratio=%.2f bar=%.1f peak_mb=%.1f\n", s.name,
                    shown.pages, int(ours.size()), o, f, o / f, kPageBar, peakMb());
        std::fflush(stdout);
    }

    // The warehouse report printed to PDF through the preview's "Print": what the process holds at
    // its peak beyond what it held before, and the pages.
    struct Print {
        double growthMb;
        int pages;
        double ms;
    };
    Print print() {
        QTemporaryDir dir;
        QPrinter& printer = sklad_->QuickRep1->printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(u"report.pdf"_s));
        Print p{};
        startAndShow(sklad_->QuickRep1, [&](kit::report::Preview* preview) {
            p.pages = preview->pages()->count();
            const double before = heldMb();
            resetPeak();
            const auto t = Clock::now();
            expect(preview->print(), "printing finished");
            p.ms = msSince(t);
            p.growthMb = peakMb() - before;
        });
        return p;
    }

    // The same print over the office and over a copy with every other warehouse row; once first
    // for the caches that any first print fills.
    void printGrowth() {
        reportsOver(halfOffice());
        print();
        const Print small = print();
        reportsOver(office_);
        const Print large = print();
        std::printf(
            "report_print_growth pages=%d ref_pages=%d pages_per_s=%.0f ours_mb=%.1f ref_mb=%.1f ratio=%.2f bar=%.1f "
            "peak_mb=%.1f\n",
            large.pages, small.pages, large.pages / (large.ms / 1000.0), large.growthMb, small.growthMb,
            large.growthMb / small.growthMb, kGrowthBar, peakMb());
        std::fflush(stdout);
    }

    // The preview working ahead on the warehouse report's query, whose result a data file makes
    // while the clerk looks.
    void freeze() {
        const double ms = longestFreeze(sklad_->QuickRep1);
        std::printf("report_sklad_freeze seconds=%d ours_ms=%.2f limit_ms=%.0f\n", kFreezeSeconds, ms, kFreezeLimitMs);
        std::fflush(stdout);
    }

    // --- on the office server -----------------------------------------------------------------

    // The reports made over the office server through the relay, once.
    Network& onServer(const QString& dataDir) {
        if (!network_) {
            server_ = std::make_unique<OfficeServer>(dataDir, QStringLiteral(TARVELO_DB));
            network_ = std::make_unique<Network>(*server_);
            reportsOver(network_->uri());
        }
        return *network_;
    }

    // Page 1 from the start, at each round trip. The reference: a session of its own for the
    // moment, as the program's, which takes the moment with the first page's rows in one round trip,
    // and the same plain window. Every start is a new session's, whose statements are all first uses.
    void serverPage1(Network& net, const Subject& s) {
        const int reps = reps_ > 0 ? reps_ : 9;
        for (double rtt : Network::roundTrips()) {
            net.setRoundTrip(rtt);
            std::vector<double> ours, ref;
            std::vector<double> trips, refTrips;  // each repetition's, of which the median counts
            Shown shown;
            for (int r = 0; r < reps; ++r) {
                net.resetCounts();
                ours.push_back(startAndShow(s.report, [&](kit::report::Preview* preview) {
                    trips.push_back(net.flights());
                    shown = shownBy(preview);
                }));
                QApplication::processEvents();
                const auto t = Clock::now();
                {
                    net.resetCounts();
                    PlainPg pg(net.uri());
                    const int first = kit::report::Pagination(s.report->layout(), 0).firstPageRows();
                    const std::vector<PgResult> taken = pg.together(takeMoment(s.onServer, first), kMomentAwaited);
                    const kit::report::Pagination p(s.report->layout(), std::atoi(taken[2].text(0, 0)));
                    expect(p.pageCount() == shown.pages, "the reference counts the pages");
                    expect(taken[3].rows() == p.rowCount(0), "the reference reads page 1");
                    refTrips.push_back(net.flights());
                    showPlainPreview(shown);
                }
                ref.push_back(msSince(t));
                QApplication::processEvents();
                if (verbose())
                    std::fprintf(stderr, "  server_%s_page1 rtt %g rep %d: ours %.2f ms, ref %.2f ms\n", s.name, rtt, r,
                                 ours.back(), ref.back());
            }
            const double o = median(ours), f = median(ref);
            std::printf(
                "server_%s_page1 %s pages=%d reps=%d round_trips=%g ref_round_trips=%g ours_ms=%.2f ref_ms=%.2f "
                "ratio=%.2f bar=%.1f peak_mb=%.1f\n",
                s.name, qPrintable(net.keys()), shown.pages, reps, median(trips), median(refTrips), o, f, o / f,
                kPageBar, peakMb());
            std::fflush(stdout);
        }
    }

    // "Print" in the warehouse report's preview showing page 1, to PDF, at each round trip. The
    // reference: its moment taken with page 1's rows before, as the preview's, then the rest read in
    // blocks of as many rows as the program reads and every page painted by plain QPainter into a PDF.
    void serverPrint(Network& net) {
        QTemporaryDir dir;
        QPrinter& printer = sklad_->QuickRep1->printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(u"report.pdf"_s));
        const kit::report::Layout& layout = sklad_->QuickRep1->layout();
        for (double rtt : Network::roundTrips()) {
            net.setRoundTrip(rtt);
            double ours = 0, ref = 0;
            int pages = 0, trips = 0, refTrips = 0;
            startAndShow(sklad_->QuickRep1, [&](kit::report::Preview* preview) {
                pages = preview->pages()->count();
                net.resetCounts();
                const auto t = Clock::now();
                expect(preview->print(), "printing finished");
                ours = msSince(t);
                trips = net.flights();
            });
            QApplication::processEvents();
            {
                PlainPg pg(net.uri());
                const kit::report::Pagination p(layout, 0);
                std::vector<PgResult> taken =
                    pg.together(takeMoment(sklad().onServer, p.firstPageRows()), kMomentAwaited);
                const kit::report::Pagination pagination(layout, std::atoi(taken[2].text(0, 0)));
                expect(pagination.pageCount() == pages, "the reference counts the pages");
                QPrinter plain(QPrinter::HighResolution);
                kit::report::useReportPaper(plain);
                plain.setOutputFormat(QPrinter::PdfFormat);
                plain.setOutputFileName(dir.filePath(u"plain.pdf"_s));
                net.resetCounts();
                const auto t = Clock::now();
                QPainter painter(&plain);
                PlainPrinter paint(layout, painter, plain.resolution() / 25.4);
                PgResult block = std::move(taken[3]);
                int at = 0;  // the next row of the block
                for (int n = 0; n < pagination.pageCount(); ++n) {
                    if (n > 0) plain.newPage();
                    paint.beginPage(n);
                    for (int k = 0; k < pagination.rowCount(n); ++k) {
                        if (at == block.rows()) {
                            block = pg.run(nextRows(kReferenceBlock));
                            at = 0;
                        }
                        paint.row(block, at++);
                    }
                }
                painter.end();
                ref = msSince(t);
                refTrips = net.flights();
            }
            std::printf(
                "server_report_sklad_print %s pages=%d round_trips=%d ref_round_trips=%d ours_ms=%.0f ref_ms=%.0f "
                "ratio=%.2f bar=%.1f pdf_kb=%lld ref_pdf_kb=%lld peak_mb=%.1f\n",
                qPrintable(net.keys()), pages, trips, refTrips, ours, ref, ours / ref, kPrintBar,
                QFileInfo(dir.filePath(u"report.pdf"_s)).size() / 1024,
                QFileInfo(dir.filePath(u"plain.pdf"_s)).size() / 1024, peakMb());
            std::fflush(stdout);
        }
    }

    // The preview's longest wait from page 1 on, and what it asked the server meanwhile: nothing is
    // left to do ahead, since the server took the rows.
    void serverFreeze(Network& net) {
        for (double rtt : Network::roundTrips()) {
            net.setRoundTrip(rtt);
            int trips = 0;
            const double ms = longestFreeze(sklad_->QuickRep1, &net, &trips);
            std::printf(
                "server_report_sklad_freeze %s seconds=%d round_trips=%d ref_round_trips=0 ours_ms=%.2f "
                "limit_ms=%.0f\n",
                qPrintable(net.keys()), kFreezeSeconds, trips, ms, kFreezeLimitMs);
            std::fflush(stdout);
        }
    }

private:
    void makeReports() {
        tovar_ = std::make_unique<Tfmprinttovar>();
        sklad_ = std::make_unique<TFmprintsklad>();
    }
    void dropReports() {
        sklad_.reset();
        tovar_.reset();
    }

    // The reports made afresh over the office in a folder.
    void reportsOver(const QString& folder) {
        dropReports();
        kit::Database::closeAll();
        kit::aliases::define(data::kAlias, folder);
        makeReports();
    }

    // A copy of the office without every other warehouse row, in a temporary folder that goes with
    // the benchmark.
    QString halfOffice() {
        expect(half_.isValid(), "a temporary folder for the half office");
        copyOffice(office_, half_.path());
        PlainSqlite db(half_.filePath(data::kDatabaseFile).toUtf8(), PlainSqlite::Mode::Write);
        db.exec("DELETE FROM Sklad WHERE rowid % 2 = 0");
        return half_.path();
    }

    int reps_;
    QString office_;
    QTemporaryDir half_;
    std::unique_ptr<Tfmprinttovar> tovar_;
    std::unique_ptr<TFmprintsklad> sklad_;
    std::unique_ptr<OfficeServer> server_;
    std::unique_ptr<Network> network_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, "tarvelo-bench-report", kNames);
    QApplication app(argc, argv);
    try {
        Bench bench(useOffice(options.dataDir), options.reps);
        for (const QString& name : options.names) {
            if (name == u"report_goods_page1"_s)
                bench.page1(bench.goods());
            else if (name == u"report_sklad_page1"_s)
                bench.page1(bench.sklad());
            else if (name == u"report_print_growth"_s)
                bench.printGrowth();
            else if (name == u"report_sklad_freeze"_s)
                bench.freeze();
            else if (Network& net = bench.onServer(options.dataDir); name == u"server_report_goods_page1"_s)
                bench.serverPage1(net, bench.goods());
            else if (name == u"server_report_sklad_page1"_s)
                bench.serverPage1(net, bench.sklad());
            else if (name == u"server_report_sklad_print"_s)
                bench.serverPrint(net);
            else
                bench.serverFreeze(net);
        }
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-report: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-report: %s\n", e.what());
    }
    return 1;
}
