// tarvelo-bench-import [--data DIR] [--reps N] [NAME…]: `tarvelo-db import` of a generated Paradox office
// (written by the tests' pxlib writer into a temporary folder) with 250,000 and with 1,000,000 invoices,
// beside pxlib alone reading every invoice record. The import runs as the real tool in a child
// process, so peak_mb is its own peak; the two sizes show whether memory grows with the rows.
// One line per figure: NAME rows=… ours_ms ref_ms ratio import_rows_per_s peak_mb

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "ParadoxOffice.h"
#include "support/BenchSupport.h"

extern "C" {
#include <paradox.h>
}

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

using namespace bench;
using paradox::Null;
using paradox::Row;
using paradox::TableWriter;

const QStringList kNames = {u"import_250000"_s, u"import_1000000"_s};
constexpr int kSuppliers = 200, kGoods = 5000, kBuyers = 2000, kStock = 5000;

// The office, every table streamed through the writer in key order.
int writeOffice(const QString& dir, int invoices) {
    const auto path = [&](const char* file) { return QDir(dir).filePath(QString::fromLatin1(file)); };
    {
        TableWriter w(path("postavshik.DB"), paradox::suppliersLayout(), 1251);
        for (int i = 1; i <= kSuppliers; ++i)
            w.put({double(i), u"Поставщиков-%1"_s.arg(i), u"Пётр"_s, u"Ильич"_s, u"ул. Садовая, д. %1"_s.arg(i),
                   4950000000.0 + i, 40702810000.0 + i, u"p%1@kanc.ru"_s.arg(i)});
    }
    {
        TableWriter w(path("Tovar.DB"), paradox::goodsLayout(), 1251);
        for (int i = 1; i <= kGoods; ++i)
            w.put({double(i), u"Товар №%1"_s.arg(i), u"шт"_s, double(i % 300), 10.0 + i % 97 * 0.5,
                   double(i % kSuppliers + 1), double(i % 300) * (10.0 + i % 97 * 0.5)});
    }
    {
        TableWriter w(path("Sklad.DB"), paradox::stockLayout(), 1251, 2);
        for (int i = 1; i <= kStock; ++i)
            w.put({double(i / 1000 + 1), double(i), 250.5, double(i % 40), 12.25, double(i % 40) * 12.25});
    }
    {
        TableWriter w(path("pokupatel.DB"), paradox::buyersLayout(), 1251);
        for (int i = 1; i <= kBuyers; ++i)
            w.put({double(i), u"Покупателев"_s, u"Анна"_s, u"Юрьевна"_s, u"Москва, д. %1"_s.arg(i), 40702810999.0,
                   i % 2 ? u"нал"_s : u"безнал"_s, 4822000000.0 + i, Null{}});
    }
    {
        TableWriter w(path("Nakladnaya.DB"), paradox::invoicesLayout(), 1251);
        const QDate first(2020, 1, 1);
        for (int i = 1; i <= invoices; ++i)
            w.put({double(i), first.addDays(i % 2000), double(i % kBuyers + 1), double(i % kGoods + 1),
                   double(i % 50 + 1), paradox::Decimal{QByteArray::number(i % 900 + 10) + ".50"},
                   double(i % 50 + 1) * (i % 900 + 10.5)});
    }
    return kSuppliers + kGoods + kStock + kBuyers + invoices;
}

// The reference: pxlib reading every invoice record, no conversion, nothing written.
double pxlibReadMs(const QString& file) {
    const auto start = Clock::now();
    std::FILE* f = std::fopen(QFile::encodeName(file).constData(), "rb");
    pxdoc_t* doc = PX_new();
    expect(f && PX_open_fp(doc, f) == 0, "pxlib opens the invoices");
    std::vector<char> record(PX_get_recordsize(doc));
    const int n = PX_get_num_records(doc);
    for (int i = 0; i < n; ++i) expect(PX_get_record(doc, i, record.data()) != nullptr, "pxlib reads a record");
    PX_close(doc);
    PX_delete(doc);
    std::fclose(f);
    return msSince(start);
}

struct ChildRun {
    double ms;
    double peakMb;
};

// The real tool in a child process; its peak resident size comes from the kernel's accounting.
ChildRun runImport(const QString& source, const QString& target) {
    const QByteArray program = TARVELO_DB, s = QFile::encodeName(source), t = QFile::encodeName(target);
    std::vector<char*> argv = {const_cast<char*>(program.constData()), const_cast<char*>("import"),
                               const_cast<char*>(s.constData()), const_cast<char*>(t.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!verbose()) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    expect(spawned == 0, "tarvelo-db starts");
    int status = 0;
    rusage usage{};
    expect(wait4(pid, &status, 0, &usage) == pid, "tarvelo-db is waited for");
    const double ms = msSince(start);
    expect(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the import succeeds");
    return {ms, usage.ru_maxrss / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parseOptions(argc, argv, "tarvelo-bench-import", kNames);
    QCoreApplication app(argc, argv);
    const int reps = o.reps ? o.reps : 1;
    try {
        for (const QString& name : o.names) {
            const int invoices = name.section(u'_', 1).toInt();
            QTemporaryDir work;
            const QString source = work.filePath(u"office"_s);
            QDir().mkpath(source);
            const auto generating = Clock::now();
            const int rows = writeOffice(source, invoices);
            if (verbose())
                std::fprintf(stderr, "%s: office written in %.0f ms\n", qPrintable(name), msSince(generating));

            std::vector<double> ours, ref, peak;
            for (int r = 0; r < reps; ++r) {
                ref.push_back(pxlibReadMs(QDir(source).filePath(u"Nakladnaya.DB"_s)));
                const QString target = work.filePath(u"db%1"_s.arg(r));
                const ChildRun run = runImport(source, target);
                ours.push_back(run.ms);
                peak.push_back(run.peakMb);
                QDir(target).removeRecursively();
            }
            const double ms = median(ours), refMs = median(ref);
            std::printf("%s rows=%d ours_ms=%.0f ref_ms=%.0f ratio=%.2f import_rows_per_s=%.0f peak_mb=%.1f\n",
                        qPrintable(name), rows, ms, refMs, ms / refMs, rows / (ms / 1000.0),
                        *std::max_element(peak.begin(), peak.end()));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-import: %s\n", e.what());
        return 1;
    }
    return 0;
}
