// tarvelo-bench-chart [--data DIR] [--reps N] [NAME…]: the warehouse pie painted whole with many
// points, and what the two pie windows cost while they animate hidden. One line per figure:
// NAME key=value …

#include <time.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "charts/Utdiagpost.h"
#include "charts/Utdiagtovar.h"
#include "kit/chart/Chart.h"
#include "kit/chart/PieSeries.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "support/BenchSupport.h"

using namespace Qt::StringLiterals;

namespace {

using namespace bench;

const QStringList kNames = {u"pie_frame_1000"_s, u"pie_frame_50000"_s, u"pies_hidden_cpu"_s};
constexpr double kTickMs = 100;  // the warehouse pie's timer
constexpr int kHiddenSeconds = 10;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Points like the warehouse's: goods names, sums of a few hundred to a hundred thousand, one in a
// hundred without a sum. Fixed seed.
void fillPoints(kit::chart::PieSeries& pie, int n) {
    pie.clear();
    quint32 seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const QStringList names = {u"Бумага офисная А4, 500 л."_s, u"Ручка шариковая синяя"_s,
                               u"Сахар-песок 1 кг"_s,          u"Порошок стиральный 3 кг"_s,
                               u"Батарейки АА, 4 шт."_s,       u"Чай чёрный листовой 100 г"_s};
    for (int i = 0; i < n; ++i) {
        const QString label = names[int(next() % names.size())] + u" №"_s + QString::number(i + 1);
        if (next() % 100 == 0)
            pie.add(std::nullopt, label);
        else
            pie.add(double(next() % 10000000) / 100, label);
    }
}

// Shows a window modally for a moment, as the clerk opening and closing it: its chart loads and
// paints once.
void openAndClose(kit::ui::Form* form) {
    QTimer::singleShot(50, form, [form] { form->close(); });
    form->showModal();
}

class Bench {
public:
    explicit Bench(int reps) : reps_(reps) {
        Fmdiagtovar = new TFmdiagtovar();
        Fmdiagsklad = new TFmdiagsklad();
    }

    ~Bench() {
        delete Fmdiagsklad;
        delete Fmdiagtovar;
        Fmdiagsklad = nullptr;
        Fmdiagtovar = nullptr;
        kit::Database::closeAll();
    }

    // The warehouse window's chart with its legend and marks as the window sets them, painted
    // whole into an image of its size, as a tick of the shown window repaints it.
    void pieFrame(const char* name, int points) {
        kit::chart::Chart& chart = *Fmdiagsklad->DBChart1;
        kit::chart::PieSeries& pie = *Fmdiagsklad->Series1;
        fillPoints(pie, points);
        QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
        const int reps = reps_ > 0 ? reps_ : 15;
        std::vector<double> ms;
        for (int r = -1; r < reps; ++r) {
            pie.setRotationAngle((pie.rotationAngle() + 5) % 360);
            const auto t = Clock::now();
            QPainter painter(&image);
            chart.render(&painter);
            painter.end();
            if (r >= 0) ms.push_back(msSince(t));
            if (verbose() && r >= 0) std::fprintf(stderr, "  %s rep %d: %.2f ms\n", name, r, ms.back());
        }
        expect(pie.xRadius() > 0 && pie.yRadius() > 0, "the pie was drawn");
        if (qEnvironmentVariableIsSet("TARVELO_BENCH_SHOT")) image.save(qEnvironmentVariable("TARVELO_BENCH_SHOT"));
        std::printf("%s points=%d reps=%d ours_ms=%.2f limit_ms=%.0f\n", name, points, int(ms.size()), median(ms),
                    kTickMs);
        std::fflush(stdout);
    }

    // Both pie windows opened once over the office, so that their charts hold its rows, then
    // hidden: their timers tick on for ten seconds and nothing is drawn.
    void piesHiddenCpu() {
        openAndClose(Fmdiagtovar);
        openAndClose(Fmdiagsklad);
        expect(Fmdiagtovar->CheckBox1->isChecked() && Fmdiagsklad->CheckBox1->isChecked(), "animation on");
        PaintCounter goodsPaints, skladPaints;
        Fmdiagtovar->DBChart1->installEventFilter(&goodsPaints);
        Fmdiagsklad->DBChart1->installEventFilter(&skladPaints);
        int goodsTicks = 0, skladTicks = 0;
        QObject::connect(Fmdiagtovar->Timer1, &QTimer::timeout, [&] { ++goodsTicks; });
        QObject::connect(Fmdiagsklad->Timer1, &QTimer::timeout, [&] { ++skladTicks; });

        QApplication::processEvents();
        const double cpu0 = cpuSeconds();
        const auto t = Clock::now();
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, qApp, &QApplication::quit);
        end.start(kHiddenSeconds * 1000);
        QApplication::exec();
        const double wallMs = msSince(t);
        const double cpuMs = (cpuSeconds() - cpu0) * 1000;

        expect(goodsTicks > 0 && skladTicks > 0, "both pies ticked");
        std::printf(
            "pies_hidden_cpu seconds=%d goods_points=%d warehouse_points=%d goods_ticks=%d warehouse_ticks=%d "
            "paints=%d cpu_ms=%.1f cpu_pct=%.3f limit_pct=1\n",
            kHiddenSeconds, Fmdiagtovar->Series1->count(), Fmdiagsklad->Series1->count(), goodsTicks, skladTicks,
            goodsPaints.paints + skladPaints.paints, cpuMs, cpuMs / wallMs * 100);
        std::fflush(stdout);
    }

private:
    int reps_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, "tarvelo-bench-chart", kNames);
    QApplication app(argc, argv);
    try {
        useOffice(options.dataDir);
        Bench bench(options.reps);
        for (const QString& name : options.names) {
            if (name == u"pie_frame_1000"_s)
                bench.pieFrame("pie_frame_1000", 1000);
            else if (name == u"pie_frame_50000"_s)
                bench.pieFrame("pie_frame_50000", 50000);
            else
                bench.piesHiddenCpu();
        }
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-chart: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-chart: %s\n", e.what());
    }
    return 1;
}
