// tarvelo-bench-chart [--data DIR] [--reps N] [NAME…]: the warehouse pie painted whole with the large
// office's slices, beside plain QPainter::drawPie of the same slices, and what the two pie windows
// cost while they animate hidden. On the office server, across each network of support/Network.h:
// a pie window opened until its first frame is painted, its points read afresh, beside plain libpq
// reading the same two columns in one statement through the same relay and a plain widget painting
// the slices. One line per figure: NAME key=value …

#include <time.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "charts/Utdiagpost.h"
#include "charts/Utdiagtovar.h"
#include "data/Store.h"
#include "kit/chart/Chart.h"
#include "kit/chart/PieSeries.h"
#include "kit/store/Aliases.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "support/BenchSupport.h"
#include "support/Network.h"
#include "support/OfficeServer.h"
#include "support/PlainPg.h"

using namespace Qt::StringLiterals;

namespace {

using namespace bench;

const QStringList kNames = {u"pie_frame_100000"_s, u"pies_hidden_cpu"_s, u"server_pie_sklad_open"_s,
                            u"server_pie_goods_open"_s};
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

// The ellipse a pie was last drawn in.
QRectF ellipseOf(const kit::chart::PieSeries& pie) {
    const kit::chart::Chart& chart = *pie.chart();
    const QPointF centre = QRectF(chart.chartRect()).center() + QPointF(0, chart.view3D.vertOffset);
    return QRectF(centre - QPointF(pie.xRadius(), pie.yRadius()), QSizeF(2 * pie.xRadius(), 2 * pie.yRadius()));
}

// Slices by their share of the sum of absolute values from an angle, filled with drawPie over an
// ellipse: a run of slices narrower than a pixel of the rim is one fill in the colour of the slice
// at its middle, since a pixel shows one colour.
void plainPie(QPainter& painter, const QRectF& ellipse, double start, const std::vector<double>& values,
              const std::function<QColor(int)>& colour) {
    painter.setPen(Qt::NoPen);
    double sum = 0;
    for (double v : values) sum += std::fabs(v);
    const double pixel = 180 / (std::numbers::pi * std::max(1.0, std::max(ellipse.width(), ellipse.height()) / 2));
    const auto fill = [&](double from, double to, const QColor& c) {
        const int from16 = int(std::lround(from * 16));
        painter.setBrush(c);
        painter.drawPie(ellipse, from16, int(std::lround(to * 16)) - from16);
    };
    double at = start, runFrom = start;
    std::vector<std::pair<double, int>> run;  // end angle and slice of each in the run
    const auto flush = [&] {
        if (run.empty()) return;
        const double middle = (runFrom + at) / 2;
        auto it = std::find_if(run.begin(), run.end(), [&](const auto& s) { return s.first >= middle; });
        fill(runFrom, at, colour(it == run.end() ? run.back().second : it->second));
        run.clear();
    };
    for (int i = 0; i < int(values.size()); ++i) {
        const double span = std::fabs(values[i]) / sum * 360;
        if (span <= 0) continue;
        if (span >= pixel) {
            flush();
            fill(at, at + span, colour(i));
            at += span;
            runFrom = at;
            continue;
        }
        at += span;
        run.emplace_back(at, i);
        if (at - runFrom >= pixel) {
            flush();
            runFrom = at;
        }
    }
    flush();
}

// Our pie's slices drawn plainly over the ellipse it was last drawn in.
void plainPie(QImage& image, const kit::chart::PieSeries& pie) {
    QPainter painter(&image);
    std::vector<double> values;
    std::vector<QColor> colours;
    for (int i = 0; i < pie.count(); ++i) {
        if (!pie.point(i).color) continue;
        values.push_back(pie.point(i).value);
        colours.push_back(*pie.point(i).color);
    }
    plainPie(painter, ellipseOf(pie), pie.rotationAngle(), values, [&](int i) { return colours[i]; });
}

// A plain widget of a pie window's size that paints the slices it is given, and says when it has.
class PlainPieWindow : public QWidget {
public:
    PlainPieWindow(QSize size, QRectF ellipse, std::vector<double> values)
        : ellipse_(ellipse), values_(std::move(values)) {
        resize(size);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        plainPie(painter, ellipse_, 0, values_, [](int i) { return QColor::fromHsv(i * 37 % 360, 200, 230); });
        painted = true;
    }

private:
    QRectF ellipse_;
    std::vector<double> values_;
};

// Closes a window at its chart's first paint, and says when that was.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* form) : form_(form) {}
    Clock::time_point at{};
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, form_, [this] {
                at = Clock::now();
                form_->close();
            });
        }
        return false;
    }

private:
    QWidget* form_;
};

// A pie window of the office server and the reference's statement for its two columns, written as
// the server names them.
struct PieSubject {
    const char* name;
    PieWindow* window;
    QByteArray statement;
};

class Bench {
public:
    explicit Bench(int reps) : reps_(reps) { makeWindows(); }

    ~Bench() {
        dropWindows();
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

    // --- on the office server -----------------------------------------------------------------

    // The pie windows made over the office server through the relay, once.
    Network& onServer(const QString& dataDir) {
        if (!network_) {
            server_ = std::make_unique<OfficeServer>(dataDir, QStringLiteral(TARVELO_DB));
            network_ = std::make_unique<Network>(*server_);
            dropWindows();
            kit::Database::closeAll();
            kit::aliases::define(data::kAlias, network_->uri());
            makeWindows();
        }
        return *network_;
    }

    PieSubject sklad() {
        return {"server_pie_sklad_open", Fmdiagsklad, "SELECT tname, ssum FROM tovar, sklad WHERE tid = stid"};
    }
    PieSubject goods() {
        return {"server_pie_goods_open", Fmdiagtovar, "SELECT tname, tcena FROM postavshik, tovar WHERE pid = tpid"};
    }

    // The window opened, its points read afresh and its first frame painted, at each round trip.
    // The reference: the same two columns read in one statement on a connection open before, as the
    // program's is, and a plain widget of the window's size painting the slices.
    void serverOpen(Network& net, const PieSubject& s) {
        const int reps = reps_ > 0 ? reps_ : 5;
        for (double rtt : Network::roundTrips()) {
            net.setRoundTrip(rtt);
            std::vector<double> ours, ref, load, refLoad;
            std::vector<double> trips, refTrips;  // each repetition's, of which the median counts
            int slices = 0;
            PlainPg pg(net.uri());
            for (int r = 0; r < reps; ++r) {
                FirstPaint first(s.window);
                s.window->DBChart1->installEventFilter(&first);
                net.resetCounts();
                const auto t = Clock::now();
                s.window->showModal();
                expect(first.seen, "the chart was painted");
                ours.push_back(std::chrono::duration<double, std::milli>(first.at - t).count());
                trips.push_back(net.flights());
                s.window->DBChart1->removeEventFilter(&first);
                slices = s.window->Series1->count();
                const QRectF ellipse = ellipseOf(*s.window->Series1);
                QApplication::processEvents();
                // The load alone, as the window's opening makes it.
                auto l = Clock::now();
                s.window->Series1->loadFromSource();
                load.push_back(msSince(l));
                expect(s.window->Series1->count() == slices, "the points read again");

                net.resetCounts();
                const auto u = Clock::now();
                {
                    const PgResult points = pg.run(s.statement);
                    std::vector<double> values;
                    values.reserve(points.rows());
                    for (int i = 0; i < points.rows(); ++i) values.push_back(std::atof(points.text(i, 1)));
                    refLoad.push_back(msSince(u));
                    expect(int(values.size()) == slices, "the reference reads every point");
                    PlainPieWindow window(s.window->size(), ellipse, std::move(values));
                    window.show();
                    while (!window.painted) QApplication::processEvents();
                }
                ref.push_back(msSince(u));
                refTrips.push_back(net.flights());
                QApplication::processEvents();
                if (verbose())
                    std::fprintf(stderr, "  %s rtt %g rep %d: ours %.2f ms, ref %.2f ms\n", s.name, rtt, r, ours.back(),
                                 ref.back());
            }
            const double o = median(ours), f = median(ref);
            std::printf(
                "%s %s slices=%d reps=%d round_trips=%g ref_round_trips=%g ours_ms=%.2f ref_ms=%.2f ratio=%.2f "
                "bar=%.1f load_ms=%.2f ref_load_ms=%.2f peak_mb=%.1f\n",
                s.name, qPrintable(net.keys()), slices, reps, median(trips), median(refTrips), o, f, o / f, kBar,
                median(load), median(refLoad), peakMb());
            std::fflush(stdout);
        }
    }

private:
    void makeWindows() {
        Fmdiagtovar = new TFmdiagtovar();
        Fmdiagsklad = new TFmdiagsklad();
    }
    void dropWindows() {
        delete Fmdiagsklad;
        delete Fmdiagtovar;
        Fmdiagsklad = nullptr;
        Fmdiagtovar = nullptr;
    }

    int reps_;
    std::unique_ptr<OfficeServer> server_;
    std::unique_ptr<Network> network_;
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
            else if (name == u"pies_hidden_cpu"_s)
                bench.piesHiddenCpu();
            else if (Network& net = bench.onServer(options.dataDir); name == u"server_pie_sklad_open"_s)
                bench.serverOpen(net, bench.sklad());
            else
                bench.serverOpen(net, bench.goods());
        }
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-chart: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-chart: %s\n", e.what());
    }
    return 1;
}
