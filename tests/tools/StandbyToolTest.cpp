// The admin tool where an office has a primary and a streaming standby: check names the host it
// reached, whether it is the primary, and how far a standby is behind; what makes an office's
// tables refuses a standby and leaves nothing there.

#include <gtest/gtest.h>

#include "ToolRun.h"
#include "support/PairOffice.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

TEST(StandbyTool, CheckSaysWhichServerItReachedAndAStandbyIsRefusedTheOfficesTables) {
    const PairOffice office(TempStore::Content::Demo);
    PgStandbyPair& pair = office.pair();
    const int first = pair.primary(), second = pair.standby();
    const QString both = office.uri(PgStandbyPair::kOwner);

    ToolRun run = tarveloDb({u"check"_s, both});
    EXPECT_EQ(run.status, 0) << (run.out + run.err).toStdString();
    EXPECT_TRUE(run.out.contains(u"Сервер %1: основной, принимает изменения\n"_s.arg(pair.host(first))))
        << run.out.toStdString();

    const QString empty = pair.createDatabase();
    const TempStore source(TempStore::Content::Demo, false);
    pair.waitForReplay();
    pair.killPrimary();

    // The check reads on the standby, which the address's second host is now.
    run = tarveloDb({u"check"_s, both});
    EXPECT_EQ(run.status, 0) << (run.out + run.err).toStdString();
    EXPECT_TRUE(run.out.contains(u"Сервер %1: резервный, только читает; отстаёт от основного: получено и не "
                                 u"применено журнала 0 байт, последнее применённое изменение сделано на основном "
                                 u"сервере "_s.arg(pair.host(second))))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(u"Итог: нарушений нет"_s)) << run.out.toStdString();
    // What only reads the office is served there, to a clerk as to its owner.
    const TempStore copied(TempStore::Content::None, false);
    for (const QStringList& args : {QStringList{u"export"_s, office.uri(), u"postavshik"_s},
                                    QStringList{u"copy"_s, office.uri(), copied.dir()}}) {
        run = tarveloDb(args);
        EXPECT_EQ(run.status, 0) << args.first().toStdString() << ": " << run.err.toStdString();
    }

    const struct {
        const char* name;
        QStringList args;
    } refused[] = {
        {"create", {u"create"_s, pair.nodeUri(second, empty, PgStandbyPair::kOwner), u"--demo"_s}},
        {"copy", {u"copy"_s, source.dir(), pair.nodeUri(second, empty, PgStandbyPair::kOwner)}},
        {"copy through both hosts", {u"copy"_s, source.dir(), pair.uri(empty, PgStandbyPair::kOwner)}},
        {"upgrade", {u"upgrade"_s, both}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        run = tarveloDb(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(u"Сервер базы данных %1 резервный и только читает: создать офис, скопировать его "
                                     u"на сервер или обновить можно только на сервере, принимающем изменения. Ничего "
                                     u"не изменено."_s.arg(pair.host(second))))
            << run.err.toStdString();
    }
    EXPECT_EQ(pair.psql(second, empty, u"SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"_s),
              QStringList{u"0"_s});
}

}  // namespace
