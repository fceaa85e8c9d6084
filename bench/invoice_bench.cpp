// tarvelo-bench-invoice [--data DIR] [--reps N] [NAME…]: the invoice window's figures
// (support/InvoiceFigures.h) over the large office's data file, beside the plain SQLite C API on the
// same file. One line per figure: NAME key=value …

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <stdexcept>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "support/BenchSupport.h"
#include "support/InvoiceFigures.h"
#include "support/SqliteReads.h"

using namespace bench;

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, "tarvelo-bench-invoice", invoiceFigureNames({}));
    QApplication app(argc, argv);
    try {
        const QByteArray path = QDir(useOffice(options.dataDir)).filePath(data::kDatabaseFile).toUtf8();
        runInvoiceFigures(
            options.names, {}, [&](Access access) { return sqliteReads(path, access); }, options.reps);
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-invoice: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-invoice: %s\n", e.what());
    }
    return 1;
}
