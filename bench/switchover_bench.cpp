// tarvelo-bench-switchover [--reps N]: the time from the office server's primary dying to the first
// clerk's post that is written on the promoted standby, beside psql doing the same insert through the
// same address of both hosts. The pair is the tests' own (tests/support/cluster/PgStandbyPair): the
// primary stopped at once, as a machine dies, and the standby promoted, which both sides wait for
// alike; the program's post begins when the promotion returns, as psql's does.

#include <QApplication>
#include <QProcess>
#include <cstdio>
#include <stdexcept>

#include "PgStandbyPair.h"
#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Remarks.h"
#include "kit/store/TableCursor.h"
#include "kit/store/postgres/PgConnection.h"
#include "kit/store/postgres/PgSchema.h"
#include "support/BenchSupport.h"

using namespace Qt::StringLiterals;
using namespace bench;

namespace {

const QStringList kNames = {u"switchover_post"_s};

// The primary dies, the standby is promoted, and the action is tried until it works; the time
// from the loss to its success, and the promotion's part of it.
struct Taken {
    double totalMs, promoteMs;
};
template <typename Action>
Taken lossToAction(PgStandbyPair& pair, Action action) {
    const auto lost = Clock::now();
    pair.killPrimary();
    const auto promoting = Clock::now();
    pair.promote();
    const double promoteMs = msSince(promoting);
    for (int tries = 0; !action(); ++tries)
        if (tries > 100) throw std::runtime_error("no action worked on the promoted standby");
    return {msSince(lost), promoteMs};
}

// The program: a clerk at the suppliers, the cursor open on the primary before it dies.
Taken ours(PgStandbyPair& pair, int pid) {
    kit::TableCursor suppliers(nullptr, u"postavshik.DB"_s, data::kAlias);
    suppliers.setIndexFieldNames(u"PID"_s);
    suppliers.open();
    suppliers.last();
    suppliers.append();
    suppliers.fieldByName(u"PID"_s).setValue(pid);
    suppliers.fieldByName(u"PName1"_s).setValue(u"Поставщик %1"_s.arg(pid));
    const Taken taken = lossToAction(pair, [&] {
        try {
            suppliers.post();
            return true;
        } catch (const kit::DatabaseError& e) {
            if (verbose()) std::fprintf(stderr, "  refused: %s\n", e.text().toLocal8Bit().constData());
            return false;
        }
    });
    kit::remarks::take();
    return taken;
}

// psql, started as an administrator starts it, for each try.
Taken reference(PgStandbyPair& pair, const QString& uri, int pid) {
    const QString insert = u"INSERT INTO postavshik (pid, pname1) VALUES (%1, 'Поставщик %1')"_s.arg(pid);
    return lossToAction(pair, [&] {
        QProcess psql;
        psql.start(QStringLiteral(PSQL), {u"-X"_s, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-d"_s,
                                          uri + u"&target_session_attrs=read-write"_s, u"-c"_s, insert});
        return psql.waitForFinished(30000) && psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0;
    });
}

void makeWhole(PgStandbyPair& pair) {
    const AnyProcessor servers;
    pair.reset();
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv, "tarvelo-bench-switchover", kNames);
    QApplication app(argc, argv);
    try {
        PgStandbyPair* pair = nullptr;
        {
            const AnyProcessor servers;
            pair = &PgStandbyPair::instance();
        }
        const QString database = pair->createDatabase();
        const QString owner = pair->uri(database, PgStandbyPair::kOwner), clerk = pair->uri(database, PgStandbyPair::kClerk);
        useOfficeAt(clerk);
        data::createDatabase(owner, true);
        kit::postgres::grantRights(kit::engine(), owner, PgStandbyPair::kClerk, kit::postgres::Access::ReadWrite);
        const int reps = options.reps > 0 ? options.reps : 5;
        std::vector<double> oursMs, refMs, promoteMs, oursAfter, refAfter;
        int pid = 100000;
        for (int r = 0; r < reps; ++r) {
            makeWhole(*pair);
            const Taken o = ours(*pair, ++pid);
            makeWhole(*pair);
            const Taken p = reference(*pair, clerk, ++pid);
            oursMs.push_back(o.totalMs);
            refMs.push_back(p.totalMs);
            promoteMs.push_back(o.promoteMs);
            promoteMs.push_back(p.promoteMs);
            oursAfter.push_back(o.totalMs - o.promoteMs);
            refAfter.push_back(p.totalMs - p.promoteMs);
            if (verbose())
                std::fprintf(stderr, "  rep %d: ours %.1f ms (promotion %.1f), psql %.1f ms (promotion %.1f)\n", r,
                             o.totalMs, o.promoteMs, p.totalMs, p.promoteMs);
        }
        makeWhole(*pair);
        const int stored = pair->psql(pair->primary(), database,
                                      u"SELECT count(*) FROM postavshik WHERE pid > 100000"_s)
                               .value(0)
                               .toInt();
        expect(stored == 2 * reps, "every post of the figure is on the primary once");
        const double o = median(oursMs), p = median(refMs);
        std::printf(
            "switchover_post reps=%d promote_ms=%.1f after_promotion_ours_ms=%.1f after_promotion_ref_ms=%.1f "
            "ours_ms=%.1f ref_ms=%.1f ratio=%.2f bar=1.5 peak_mb=%.1f\n",
            reps, median(promoteMs), median(oursAfter), median(refAfter), o, p, o / p, peakMb());
        kit::Database::closeAll();
        return 0;
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "tarvelo-bench-switchover: %s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-bench-switchover: %s\n", e.what());
    }
    return 1;
}
