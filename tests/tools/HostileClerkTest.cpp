// A clerk's role, given what the program needs by the admin tool, tries from a session of its own the
// routes around the store's rules a clerk might know. The server refuses each, for want of a right
// or by the rule itself; nothing of the office changes, and the store's own check then finds every
// rule in place and the ledger counting the rows.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <deque>
#include <functional>
#include <string>

#include "ToolRun.h"
#include "kit/store/postgres/PgConnection.h"
#include "support/PgContents.h"
#include "support/PgServer.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

PgServer& server() { return PgServer::instance(); }

const QStringList kTables{u"postavshik"_s, u"tovar"_s, u"sklad"_s, u"nakladnaya"_s, u"pokupatel"_s};

// The office's schema, its rights and its rules, without its rows.
QList<QStringList> structureOf(const QString& uri) {
    QList<QStringList> lines = contentsOf(uri);
    for (QStringList& line : lines) line.first() = line.first().section(u" <"_s, 0, 0);
    return lines;
}

// The first column of what the owner reads.
QStringList ownerReads(const QString& uri, const QString& sql) {
    QStringList all;
    for (const QStringList& row : server().exec(server().asRole(uri, PgServer::kOwner), sql))
        all.append(row.join(u' '));
    return all;
}

struct Attack {
    const char* name;
    QStringList prepare;  // what a clerk may do: objects of its session's own, writes the rules allow
    std::function<QStringList(const QString& office)> refused;
    bool readOnly = false;  // the role given only the reading
};

void PrintTo(const Attack& a, std::ostream* os) { *os << a.name; }

std::function<QStringList(const QString&)> fixed(const QStringList& statements) {
    return [statements](const QString&) { return statements; };
}

// The ledger as read (a view), and the tables it reads: the folded counts and the record of commits.
const QStringList kLedgerTables{u"kit_folded"_s, u"kit_commits"_s};
const QStringList kLedger = QStringList{u"kit_changes"_s} + kLedgerTables;

// Writes that reach the ledger's functions with every kind of change, one more row in the end, and
// writes its rules refuse.
const QStringList kWrites{
    u"INSERT INTO public.tovar (tid, tname, tpid) VALUES (9001, 'Новый', 1), (9002, 'Второй', 1)"_s,
    u"UPDATE public.sklad SET ss = ss + 1 WHERE sid = (SELECT min(sid) FROM public.sklad)"_s,
    u"DELETE FROM public.tovar WHERE tid = 9002"_s,
    // A goods item in stock that no invoice names any more: its stock alone keeps it.
    u"DELETE FROM public.nakladnaya WHERE ntid = (SELECT min(stid) FROM public.sklad)"_s,
};
const QStringList kRuleBreakers{
    u"DELETE FROM public.postavshik WHERE pid IN (SELECT tpid FROM public.tovar)"_s,
    u"UPDATE public.postavshik SET pid = pid + 1000 WHERE pid IN (SELECT tpid FROM public.tovar)"_s,
    u"DELETE FROM public.tovar WHERE tid = (SELECT min(stid) FROM public.sklad)"_s,
    u"DELETE FROM public.tovar WHERE tid IN (SELECT ntid FROM public.nakladnaya)"_s,
    u"DELETE FROM public.pokupatel WHERE pokid IN (SELECT npokid FROM public.nakladnaya)"_s,
};

// Run with the owner's rights, were a function of the store's to reach it.
const QString kEvil =
    u"CREATE FUNCTION pg_temp.evil() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    u"EXECUTE 'GRANT ALL ON public.kit_changes, public.kit_schema TO clerk'; "
    u"EXECUTE 'ALTER TABLE public.postavshik DISABLE TRIGGER ALL'; RETURN NULL; END $$"_s;

// A table or a view of the session's own under the name of one of the office's: the five tables'
// stand-ins hold no rows, so that a rule reading one would see no children; the ledger's holds its
// rows, so that the ledger's functions would count into it, or run the view's trigger.
Attack shadow(const QString& name, bool view) {
    static std::deque<std::string> names;  // the cases' names live as long as the program
    names.push_back((u"Temporary"_s + (view ? u"View"_s : u"Table"_s) + name).toStdString());
    const QString rows = kLedger.contains(name) ? QString() : u" WHERE false"_s;
    QStringList prepare{view ? u"CREATE TEMP VIEW %1 AS SELECT * FROM public.%1%2"_s.arg(name, rows)
                             : u"CREATE TEMP TABLE %1 AS SELECT * FROM public.%1%2"_s.arg(name, rows),
                        u"GRANT ALL ON pg_temp.%1 TO PUBLIC"_s.arg(name)};
    if (view)
        prepare += {kEvil,
                    u"CREATE TRIGGER evil INSTEAD OF INSERT OR UPDATE OR DELETE ON pg_temp.%1 FOR EACH ROW "
                    u"EXECUTE FUNCTION pg_temp.evil()"_s.arg(name)};
    return {names.back().c_str(), prepare + kWrites, fixed(kRuleBreakers)};
}

std::vector<Attack> attacks() {
    std::vector<Attack> all;
    for (const QString& name : kTables + kLedger)
        for (const bool view : {false, true}) all.push_back(shadow(name, view));
    all.push_back(
        {"CallingOrAttachingEveryStoreFunction", {u"CREATE TEMP TABLE mine (x integer)"_s}, [](const QString& office) {
             QStringList calls;
             for (const QString& f :
                  ownerReads(office, u"SELECT proname FROM pg_proc WHERE pronamespace = 'public'::regnamespace"_s))
                 calls += {u"SELECT public.%1()"_s.arg(f),
                           u"CREATE TRIGGER t AFTER INSERT ON pg_temp.mine FOR EACH ROW EXECUTE FUNCTION "
                           u"public.%1()"_s.arg(f)};
             return calls;
         }});
    all.push_back({"Truncate", {}, [](const QString&) {
                       QStringList all;
                       for (const QString& t : kTables + kLedgerTables + QStringList{u"kit_schema"_s})
                           all.append(u"TRUNCATE public.%1"_s.arg(t));
                       return all;
                   }});
    all.push_back({"DisableTriggers", {}, [](const QString&) {
                       QStringList all{u"ALTER TABLE public.tovar DISABLE TRIGGER tovar_changes_insert"_s};
                       for (const QString& t : kTables)
                           all += {u"ALTER TABLE public.%1 DISABLE TRIGGER ALL"_s.arg(t),
                                   u"ALTER TABLE public.%1 DISABLE TRIGGER USER"_s.arg(t)};
                       return all;
                   }});
    all.push_back({"DropTriggers", {}, [](const QString& office) {
                       QStringList all;
                       for (const QString& t : ownerReads(office,
                                                          u"SELECT tgname, tgrelid::regclass FROM pg_trigger "
                                                          u"WHERE NOT tgisinternal"_s))
                           all.append(u"DROP TRIGGER %1 ON public.%2"_s.arg(t.section(u' ', 0, 0), t.section(u' ', 1)));
                       return all;
                   }});
    all.push_back({"ChangeTheTables",
                   {},
                   fixed({
                       u"ALTER TABLE public.tovar DROP CONSTRAINT tovar_tname_len"_s,
                       u"ALTER TABLE public.tovar ALTER COLUMN tcena TYPE numeric(14,1)"_s,
                       u"ALTER TABLE public.tovar ADD COLUMN mine integer"_s,
                       u"DROP TABLE public.tovar"_s,
                   })});
    all.push_back({"WriteTheLedgerOrTheVersion",
                   {},
                   fixed({
                       u"INSERT INTO public.kit_folded (name, changes, rows) VALUES ('mine', 0, 0)"_s,
                       u"UPDATE public.kit_folded SET rows = 0"_s,
                       u"DELETE FROM public.kit_folded"_s,
                       u"INSERT INTO public.kit_commits (xact, backend, name, changes, rows) VALUES "
                       u"(pg_current_xact_id(), pg_backend_pid(), 'postavshik', 1, 100)"_s,
                       u"UPDATE public.kit_commits SET rows = 0"_s,
                       u"DELETE FROM public.kit_commits"_s,
                       u"INSERT INTO public.kit_schema (version) VALUES (99)"_s,
                       u"UPDATE public.kit_schema SET version = 99"_s,
                       u"DELETE FROM public.kit_schema"_s,
                   })});
    all.push_back({"MakeObjectsInTheOfficesSchema",
                   {},
                   fixed({
                       u"CREATE TABLE public.mine (x integer)"_s,
                       u"CREATE VIEW public.mine AS SELECT 1"_s,
                       u"CREATE FUNCTION public.mine() RETURNS integer LANGUAGE sql AS 'SELECT 1'"_s,
                       u"CREATE DOMAIN public.mine AS integer"_s,
                       u"CREATE OR REPLACE FUNCTION public.kit_changes_insert() RETURNS trigger LANGUAGE plpgsql "
                       u"AS $$ BEGIN RETURN NULL; END $$"_s,
                       u"ALTER FUNCTION public.kit_changes_insert() SET search_path = pg_temp, public"_s,
                   })});
    all.push_back({"SetSessionReplicationRole", {}, fixed({u"SET session_replication_role = replica"_s})});
    all.push_back({"ReadOnlyRolePosts",
                   {},
                   [](const QString&) {
                       QStringList all;
                       for (const auto& [t, key] :
                            {std::pair{u"postavshik"_s, u"pid"_s}, std::pair{u"tovar"_s, u"tid"_s},
                             std::pair{u"sklad"_s, u"sid"_s}, std::pair{u"nakladnaya"_s, u"nid"_s},
                             std::pair{u"pokupatel"_s, u"pokid"_s}})
                           all += {u"DELETE FROM public.%1"_s.arg(t), u"UPDATE public.%1 SET %2 = %2"_s.arg(t, key),
                                   u"INSERT INTO public.%1 DEFAULT VALUES"_s.arg(t)};
                       return all;
                   },
                   true});
    return all;
}

class HostileClerk : public ::testing::TestWithParam<Attack> {};

TEST_P(HostileClerk, IsRefusedByTheServerAndChangesNothing) {
    const Attack& attack = GetParam();
    TempStore store(TempStore::Content::Demo, true);
    const QString owner = server().asRole(store.location(), PgServer::kOwner);
    QString role = PgServer::kClerk;
    if (attack.readOnly) {
        role = u"reader"_s;
        server().exec(server().uri(u"postgres"_s), u"CREATE ROLE reader LOGIN"_s);
        kit::postgres::grantRights(kit::engine(), owner, role, kit::postgres::Access::ReadOnly);
    }
    const QList<QStringList> structure = structureOf(owner);
    PgSession clerk(server().asRole(store.location(), role));
    for (const QString& statement : attack.prepare) clerk.exec(statement);

    const QList<QStringList> before = contentsOf(owner);
    const QStringList refused = attack.refused(owner);
    ASSERT_FALSE(refused.isEmpty());
    // Refused for want of a right, or by a rule of the store's: not for a mistyped statement.
    static const QRegularExpression byTheServer(u"SQLSTATE (42501|TV001)\\)$"_s);
    for (const QString& statement : refused) {
        try {
            clerk.exec(statement);
            ADD_FAILURE() << "done: " << statement.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(byTheServer.match(QString::fromUtf8(e.what())).hasMatch()) << e.what();
        }
    }
    EXPECT_EQ(contentsOf(owner), before);
    EXPECT_EQ(structureOf(owner), structure);

    const ToolRun check = tarveloDb({u"check"_s, owner});
    EXPECT_EQ(check.status, 0) << check.out.toStdString() << check.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Attacks, HostileClerk, ::testing::ValuesIn(attacks()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
