// tarvelo-bench-live [--data DIR] [--reps N] [NAME…]: the open windows following another clerk's
// commits by themselves, on the large office's data file and on a server of the benchmark's own
// (support/OfficeServer.h) reached through the relay at a round trip of 10 ms, as over a VPN. One line
// per figure: NAME key=value …
//
// live_latency, server_live_latency: from the return of another clerk's commit to the first invoice's
// sum to the invoice grid painted with the new sum, the clerk doing nothing. Beside it, the least any
// program must do once it knows of the commit: the plain client's look whether others committed, the
// ledger and the screen's rows read, the plain window painted. The bar is the wait itself: 300 ms on
// the file, a round trip and 50 ms on the server.
//
// live_idle_cpu, server_live_idle_cpu: the processor time the program takes in ten seconds with its
// windows open and nothing happening, the pies' animation aside (`pies_hidden_cpu`); at most 0.1 %.

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "PgRelay.h"
#include "app/WindowSet.h"
#include "charts/Udiagtpost2.h"
#include "charts/Utdiagpost.h"
#include "charts/Utdiagtovar.h"
#include "data/Store.h"
#include "editing/Utnakl.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/ui/Form.h"
#include "kit/ui/LiveWindows.h"
#include "support/BenchSupport.h"
#include "support/OfficeServer.h"
#include "support/PgReads.h"
#include "support/PlainReads.h"
#include "support/SqliteReads.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace bench;

namespace {

const QStringList kNames = {u"live_latency"_s, u"live_idle_cpu"_s, u"server_live_latency"_s,
                            u"server_live_idle_cpu"_s};
constexpr auto kOneWay = 5ms;  // the relay's wait each way
constexpr int kIdleSeconds = 10;
const QSize kWindowSize(960, 517);

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void settled() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class Bench {
public:
    Bench(QString prefix, OpenReads openReads, double limitMs, int reps)
        : prefix_(std::move(prefix)), openReads_(std::move(openReads)), limitMs_(limitMs), reps_(reps) {}
    ~Bench() {
        if (Fmnakl) app::destroyWindowSet();
    }

    void run(const QString& name) {
        openWindows();
        if (name.endsWith(u"live_latency"_s)) return latency(name);
        idleCpu(name);
    }

private:
    kit::DBGrid* grid() { return Fmnakl->DBGrid1; }
    QString firstSum() {
        const kit::CursorModel* model = grid()->cursorModel();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->columns()[c].fieldName.compare(u"NSum"_s, Qt::CaseInsensitive) == 0)
                return model->index(0, c).data().toString();
        throw std::runtime_error("the invoice grid has no sum");
    }

    // The window set made and every window of it shown but the charts, whose animation has its own
    // figure; the invoice window in front, on its first invoice.
    void openWindows() {
        if (Fmnakl) return;
        kit::ui::followOthersCommits();
        app::createWindowSet();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<kit::ui::Form*>(window);
            if (!form || form == Fmdiagpost || form == Fmdiagsklad || form == Fmdiagtovar) continue;
            form->show();
        }
        Fmnakl->resize(kWindowSize);
        Fmnakl->raise();
        while (grid()->model()->rowCount() == 0) QApplication::processEvents();
        grid()->setFocus();
        settled();
        other_ = openReads_(Access::Write);
    }

    // The event loop runs, as while the clerk looks, until the grid is told of a change of its rows.
    void waitForAChange() {
        QEventLoop loop;
        const QAbstractItemModel* model = grid()->model();
        QObject::connect(model, &QAbstractItemModel::dataChanged, &loop, &QEventLoop::quit);
        QObject::connect(model, &QAbstractItemModel::modelReset, &loop, &QEventLoop::quit);
        QTimer::singleShot(1s, &loop, &QEventLoop::quit);
        loop.exec();
    }

    void latency(const QString& name) {
        const std::unique_ptr<PlainReads> reads = openReads_(Access::Read);
        QList<int> widths;
        for (int c = 0; c < grid()->model()->columnCount(); ++c) widths.append(grid()->columnWidth(c));
        PlainInvoiceWindow plain(kWindowSize, widths);
        InvoiceScreen screen;
        reads->othersCommitted();
        std::vector<double> ours, ref;
        const int rows = grid()->model()->rowCount();
        for (int r = -1; r < (reps_ > 0 ? reps_ : 21); ++r) {
            // The other clerk commits at any moment of the program's idle looks, not just after one.
            QEventLoop meanwhile;
            QTimer::singleShot(int(phase_() % 250), &meanwhile, &QEventLoop::quit);
            meanwhile.exec();
            const QString before = firstSum();
            other_->changeFirstInvoice();
            const auto t = Clock::now();
            while (firstSum() == before) {
                if (msSince(t) > 10000) throw std::runtime_error("the grid did not follow the commit");
                waitForAChange();
            }
            settled();
            const double o = msSince(t);
            other_->changeFirstInvoice();
            const auto u = Clock::now();
            if (reads->othersCommitted()) reads->readLedger();
            reads->first(screen, rows);
            plain.show(screen);
            settled();
            const double p = msSince(u);
            if (r >= 0) {
                ours.push_back(o);
                ref.push_back(p);
            }
        }
        const double o = median(ours), p = median(ref);
        std::printf("%s screen=%d reps=%d ours_ms=%.3f ref_ms=%.3f ratio=%.2f limit_ms=%.0f peak_mb=%.1f\n",
                    qPrintable(name), rows, int(ours.size()), o, p, o / p, limitMs_, peakMb());
        std::fflush(stdout);
    }

    void idleCpu(const QString& name) {
        settled();
        const double cpu0 = cpuSeconds();
        const auto t = Clock::now();
        QEventLoop idle;
        QTimer::singleShot(std::chrono::seconds(kIdleSeconds), &idle, &QEventLoop::quit);
        idle.exec();
        const double cpuMs = (cpuSeconds() - cpu0) * 1000, wallMs = msSince(t);
        std::printf("%s seconds=%d cpu_ms=%.1f ours_pct=%.3f limit_pct=0.1\n", qPrintable(name), kIdleSeconds, cpuMs,
                    cpuMs / wallMs * 100);
        std::fflush(stdout);
    }

    QString prefix_;
    OpenReads openReads_;
    double limitMs_;
    int reps_;
    std::unique_ptr<PlainReads> other_;  // the other clerk's
    std::minstd_rand phase_{7};
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, "tarvelo-bench-live", kNames);
    QApplication app(argc, argv);
    try {
        QStringList onFile, onServer;
        for (const QString& name : options.names) (name.startsWith(u"server_"_s) ? onServer : onFile) << name;
        if (!onFile.isEmpty()) {
            const QByteArray path = QDir(useOffice(options.dataDir)).filePath(data::kDatabaseFile).toUtf8();
            {
                Bench bench({}, [&](Access access) { return sqliteReads(path, access); }, 300, options.reps);
                for (const QString& name : onFile) bench.run(name);
            }
            kit::Database::closeAll();
        }
        if (!onServer.isEmpty()) {
            OfficeServer server(options.dataDir, QStringLiteral(TARVELO_DB));
            PgRelay relay(server.socketPath());
            relay.setDelay(kOneWay);
            const QString uri = server.uriThrough(relay);
            useOfficeAt(uri);
            const double roundTripMs = 2.0 * std::chrono::duration<double, std::milli>(kOneWay).count();
            {
                Bench bench(u"server_"_s, [&](Access access) { return pgReads(uri.toUtf8(), access); },
                            roundTripMs + 50, options.reps);
                for (const QString& name : onServer) bench.run(name);
            }
            kit::Database::closeAll();
        }
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-live: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-live: %s\n", e.what());
    }
    return 1;
}
