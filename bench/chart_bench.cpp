// tarvelo-bench-chart [--data DIR] [--reps N] [NAME…]: the warehouse pie painted whole with the large
// office's slices, beside plain QPainter::drawPie of the same slices, and what the two pie windows
// cost while they animate hidden. One line per figure: NAME key=value …

#include <time.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <cmath>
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

const QStringList kNames = {u"pie_frame_100000"_s, u"pies_hidden_cpu"_s};
constexpr double kTickMs = 100;  // the warehouse pie's timer
constexpr int kHiddenSeconds = 10;
constexpr double kBar = 2.0;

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

// Shows a window modally for a moment, as the clerk opening and closing it: its chart loads and
// paints once.
void openAndClose(kit::ui::Form* form) {
    QTimer::singleShot(50, form, [form] { form->close(); });
    form->showModal();
}

// Every slice of the pie, by its share of the sum, filled with drawPie in the slice's colour over the
// ellipse the pie was last drawn in.
void plainPie(QImage& image, const kit::chart::PieSeries& pie) {
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    const kit::chart::Chart& chart = *pie.chart();
    const QPointF centre = QRectF(chart.chartRect()).center() + QPointF(0, chart.view3D.vertOffset);
    const QRectF ellipse(centre - QPointF(pie.xRadius(), pie.yRadius()), QSizeF(2 * pie.xRadius(), 2 * pie.yRadius()));
    const double sum = pie.absoluteSum();
    double at = pie.rotationAngle();
    for (int i = 0; i < pie.count(); ++i) {
        const kit::chart::Point& p = pie.point(i);
        if (!p.color) continue;
        const double to = at + std::fabs(p.value) / sum * 360;
        const int from16 = int(std::lround(at * 16));
        painter.setBrush(*p.color);
        painter.drawPie(ellipse, from16, int(std::lround(to * 16)) - from16);
        at = to;
    }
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

    // The warehouse window's chart over the office's rows, with its legend and marks as the window
    // sets them, painted whole into an image of its size as a tick of the shown window repaints
    // it; beside it the same slices, each filled with QPainter::drawPie in its colour, into the
    // same image.
    void pieFrame(const char* name) {
        if (Fmdiagsklad->Series1->count() == 0) openAndClose(Fmdiagsklad);
        kit::chart::Chart& chart = *Fmdiagsklad->DBChart1;
        kit::chart::PieSeries& pie = *Fmdiagsklad->Series1;
        QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
        // The first drawing after the points are loaded measures the marks' texts, which the
        // ticks after it keep.
        chart.refreshData();
        auto t = Clock::now();
        {
            QPainter painter(&image);
            chart.render(&painter);
        }
        const double firstMs = msSince(t);
        const int reps = reps_ > 0 ? reps_ : 15;
        std::vector<double> ours, ref;
        for (int r = -1; r < reps; ++r) {
            pie.setRotationAngle((pie.rotationAngle() + 5) % 360);
            t = Clock::now();
            {
                QPainter painter(&image);
                chart.render(&painter);
            }
            const double oursMs = msSince(t);
            t = Clock::now();
            plainPie(image, pie);
            const double refMs = msSince(t);
            if (r < 0) continue;
            ours.push_back(oursMs);
            ref.push_back(refMs);
            if (verbose()) std::fprintf(stderr, "  %s rep %d: ours %.2f ms, ref %.2f ms\n", name, r, oursMs, refMs);
        }
        expect(pie.xRadius() > 0 && pie.yRadius() > 0, "the pie was drawn");
        const double o = median(ours), f = median(ref);
        std::printf("%s slices=%d reps=%d first_ms=%.2f ours_ms=%.2f ref_ms=%.2f ratio=%.2f bar=%.1f limit_ms=%.0f\n",
                    name, pie.count(), int(ours.size()), firstMs, o, f, o / f, kBar, kTickMs);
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
            "paints=%d cpu_ms=%.1f ours_pct=%.3f limit_pct=1\n",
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
            if (name == u"pie_frame_100000"_s)
                bench.pieFrame("pie_frame_100000");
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
