// tarvelo-bench-import [--data DIR] [--reps N] [NAME…]: `tarvelo-db import` of a generated Paradox office
// (written by the tests' pxlib writer) with 250,000 and with 1,000,000 invoices, beside the least a
// program must do for the same tables: the same block-by-block reading of the same files and a plain
// SQLite C API insert into the tables without the store's rules. The import runs as the real tool in
// a child process, so peak_mb is its own peak; the two sizes show whether time and memory grow
// faster than the rows. One line per figure: NAME key=value …

#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "ParadoxOffice.h"
#include "ParadoxTable.h"
#include "data/Schema.h"
#include "kit/store/SqlText.h"
#include "kit/store/sqlite/SqliteSchema.h"
#include "support/BenchSupport.h"

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

using namespace bench;
using paradox::Null;
using paradox::TableWriter;

const QStringList kNames = {u"import_250000"_s, u"import_1000000"_s};
constexpr int kSuppliers = 200, kGoods = 5000, kBuyers = 2000, kStock = 5000;

// The office, every table streamed through the writer in key order.
void writeOffice(const QString& dir, int invoices) {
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
}

// The reference: the same reading of the same files, block by block, and each value put with the
// SQLite C API into the same tables with their checks off, the other indexes made after the rows
// and no rules, in one transaction of a new file with its journal in memory, as the import's own.
double plainImportMs(const QString& source, const QString& target) {
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    const auto exec = [&](const QString& sql) {
        expect(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
               "the reference's statement runs");
    };
    expect(sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr) == SQLITE_OK,
           "the reference's file opens");
    exec(u"PRAGMA journal_mode = MEMORY"_s);
    exec(u"PRAGMA ignore_check_constraints = ON"_s);
    exec(u"BEGIN"_s);
    for (const QString& statement : kit::sqlite::tableStatements(data::tables())) exec(statement);
    for (const kit::schema::Table& t : data::tables()) {
        import::ParadoxTable px(QDir(source).filePath(t.name + u".DB"_s), {});
        expect(px.problem().isEmpty(), "the reference reads the table");
        QStringList columns, marks;
        QList<int> fieldOf;
        for (const kit::schema::Column& c : t.columns) {
            columns.append(kit::sql::quoted(c.name));
            marks.append(u"?"_s);
            for (qsizetype f = 0; f < px.fields().size(); ++f)
                if (px.fields()[f].name.compare(c.name, Qt::CaseInsensitive) == 0) fieldOf.append(int(f));
        }
        expect(fieldOf.size() == t.columns.size(), "the reference finds every field");
        const QByteArray sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s
                                   .arg(kit::sql::quoted(t.name), columns.join(u", "_s), marks.join(u", "_s))
                                   .toUtf8();
        sqlite3_stmt* insert = nullptr;
        expect(sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) == SQLITE_OK, "the reference's insert");
        QByteArray text;
        while (px.next()) {
            for (int c = 0; c < fieldOf.size(); ++c) {
                const import::SourceValue v = px.value(fieldOf[c]);
                switch (v.kind) {
                    case import::SourceValue::Kind::Number:
                        sqlite3_bind_double(insert, c + 1, v.number);
                        break;
                    case import::SourceValue::Kind::Text:
                    case import::SourceValue::Kind::Date:
                        text = v.kind == import::SourceValue::Kind::Text ? v.text.toUtf8()
                                                                         : v.date.toString(Qt::ISODate).toLatin1();
                        sqlite3_bind_text(insert, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                        break;
                    default:
                        sqlite3_bind_null(insert, c + 1);
                }
            }
            expect(sqlite3_step(insert) == SQLITE_DONE, "the reference inserts a row");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    for (const QString& statement : kit::sqlite::indexStatements(data::tables())) exec(statement);
    exec(u"COMMIT"_s);
    sqlite3_close(db);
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
    // What the tool says goes to a file, shown only when it fails; when asked for, to standard
    // error, where the repetitions go: standard output holds the figures alone.
    QTemporaryFile said;
    expect(said.open(), "a file for what the tool says");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (verbose()) {
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, said.handle(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, said.handle(), STDERR_FILENO);
    }
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    expect(spawned == 0, "tarvelo-db starts");
    int status = 0;
    rusage usage{};
    expect(wait4(pid, &status, 0, &usage) == pid, "tarvelo-db is waited for");
    const double ms = msSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "%s", said.readAll().constData());
    expect(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the import succeeds");
    return {ms, usage.ru_maxrss / 1024.0};
}

// The office of so many invoices, written once into the cache folder (TARVELO_BENCH_CACHE, which
// bench/run.sh sets) and found there by later runs; without one, into the run's own folder.
QString officeWith(int invoices, const QString& work) {
    const QString cache = qEnvironmentVariable("TARVELO_BENCH_CACHE");
    const QString dir = QDir(cache.isEmpty() ? work : cache).filePath(u"paradox-%1-v1"_s.arg(invoices));
    if (QFileInfo::exists(QDir(dir).filePath(u"Nakladnaya.DB"_s))) return dir;
    const QString fresh = dir + u".new"_s;
    QDir(fresh).removeRecursively();
    expect(QDir().mkpath(fresh), "the office's folder is made");
    const auto writing = Clock::now();
    writeOffice(fresh, invoices);
    if (verbose()) std::fprintf(stderr, "office of %d invoices written in %.0f ms\n", invoices, msSince(writing));
    expect(QDir().rename(fresh, dir), "the office takes its name");
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parseOptions(argc, argv, "tarvelo-bench-import", kNames);
    QCoreApplication app(argc, argv);
    try {
        for (const QString& name : o.names) {
            const int invoices = name.section(u'_', 1).toInt();
            const int reps = o.reps ? o.reps : invoices > 500'000 ? 3 : 7;
            QTemporaryDir work;
            const QString source = officeWith(invoices, work.path());
            const int rows = kSuppliers + kGoods + kStock + kBuyers + invoices;

            std::vector<double> ours, ref, peak;
            for (int r = 0; r < reps; ++r) {
                const QString plain = work.filePath(u"plain%1.sqlite"_s.arg(r));
                ref.push_back(plainImportMs(source, plain));
                QFile::remove(plain);
                const QString target = work.filePath(u"db%1"_s.arg(r));
                const ChildRun run = runImport(source, target);
                ours.push_back(run.ms);
                peak.push_back(run.peakMb);
                QDir(target).removeRecursively();
                if (verbose())
                    std::fprintf(stderr, "  %s rep %d: ours %.0f ms, ref %.0f ms\n", qPrintable(name), r, ours.back(),
                                 ref.back());
            }
            const double ms = median(ours), refMs = median(ref);
            std::printf(
                "%s rows=%d rows_per_s=%.0f ours_ms=%.0f ref_ms=%.0f ratio=%.2f bar=1.5 limit_ms=%.0f "
                "peak_mb=%.1f\n",
                qPrintable(name), rows, rows / (ms / 1000.0), ms, refMs, ms / refMs, rows / 100.0,
                *std::max_element(peak.begin(), peak.end()));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-import: %s\n", e.what());
        return 1;
    }
    return 0;
}
