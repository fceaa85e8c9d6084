// tarvelo-bench-startup [--data DIR] [--reps N] [NAME…]: the program's start-up to its main window,
// and its exit, on the demo office and on the large office in one run. The large office must start
// and end within 1.5 times the demo one, and start-up must write no more on the large office.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>
#include <stdexcept>

#include "app/Utmain.h"
#include "app/WindowSet.h"
#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/DatabaseError.h"
#include "support/BenchSupport.h"

using namespace Qt::StringLiterals;
using namespace bench;

namespace {

const QStringList kNames = {u"startup"_s, u"exit"_s};

// Bytes this process has written through write calls so far: temporary tables spill there.
double writtenKb() {
    QFile f(u"/proc/self/io"_s);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toDouble() / 1024.0;
    return -1;
}

struct Run {
    double startMs, exitMs, writtenKb;
};

// The whole window set created and the main window shown and drawn, then all of it destroyed.
Run startAndExit(const QString& dataDir) {
    kit::aliases::define(data::kAlias, dataDir);
    const double written = writtenKb();
    const auto t = Clock::now();
    app::createWindowSet();
    Fmmain->show();
    while (!Fmmain->windowHandle() || !Fmmain->windowHandle()->isExposed()) QApplication::processEvents();
    QApplication::processEvents();
    const double startMs = msSince(t);
    const double startWritten = writtenKb() - written;
    const auto e = Clock::now();
    app::destroyWindowSet();
    QApplication::processEvents();
    return {startMs, msSince(e), startWritten};
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, "tarvelo-bench-startup", kNames);
    QApplication app(argc, argv);
    try {
        const QString office = useOffice(options.dataDir);
        QTemporaryDir demo;
        data::createDatabase(demo.path(), true);

        const int reps = options.reps > 0 ? options.reps : 7;
        std::vector<double> demoStart, largeStart, demoExit, largeExit;
        double demoWritten = 0, largeWritten = 0;
        for (int r = -1; r < reps; ++r) {  // -1: warm-up, not counted
            const Run small = startAndExit(demo.path());
            const Run large = startAndExit(office);
            if (r < 0) continue;
            demoStart.push_back(small.startMs);
            largeStart.push_back(large.startMs);
            demoExit.push_back(small.exitMs);
            largeExit.push_back(large.exitMs);
            demoWritten = std::max(demoWritten, small.writtenKb);
            largeWritten = std::max(largeWritten, large.writtenKb);
            if (verbose())
                std::fprintf(stderr, "  rep %d: start demo %.1f large %.1f ms; exit demo %.1f large %.1f ms\n", r,
                             small.startMs, large.startMs, small.exitMs, large.exitMs);
        }
        for (const QString& name : options.names) {
            const bool start = name == u"startup"_s;
            const double ours = median(start ? largeStart : largeExit), ref = median(start ? demoStart : demoExit);
            std::printf("%s office=large ref=demo reps=%d ours_ms=%.1f ref_ms=%.1f ratio=%.2f bar=1.5",
                        qPrintable(name), reps, ours, ref, ours / ref);
            if (start) std::printf(" ours_written_kb=%.0f limit_written_kb=%.0f", largeWritten, demoWritten);
            std::printf(" peak_mb=%.1f\n", peakMb());
            std::fflush(stdout);
        }
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-startup: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-startup: %s\n", e.what());
    }
    return 1;
}
