// tarvelo-bench-server [--data DIR] [--reps N] [NAME…]: the invoice window's figures
// (support/InvoiceFigures.h) over the large office on a PostgreSQL server of the benchmark's own
// (support/OfficeServer.h), beside plain libpq on the same database. One line per figure:
// NAME key=value …

#include <QApplication>
#include <cstdio>
#include <stdexcept>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "support/BenchSupport.h"
#include "support/InvoiceFigures.h"
#include "support/OfficeServer.h"
#include "support/PgReads.h"

using namespace Qt::StringLiterals;
using namespace bench;

int main(int argc, char** argv) {
    const QString prefix = u"server_"_s;
    const Options options = parseOptions(argc, argv, "tarvelo-bench-server", invoiceFigureNames(prefix));
    QApplication app(argc, argv);
    try {
        OfficeServer server(options.dataDir, QStringLiteral(TARVELO_DB));
        useOfficeAt(server.uri());
        const QByteArray uri = server.uri().toUtf8();
        runInvoiceFigures(
            options.names, prefix, [&](Access access) { return pgReads(uri, access); }, options.reps);
        kit::Database::closeAll();
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-server: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-server: %s\n", e.what());
    }
    return 1;
}
