// Every rule of the store on both engines, dropped or replaced under its name by one that does
// nothing: `tarvelo-db check` names it and ends with status 1, `tarvelo-db upgrade` makes it again,
// and the check then finds the store sound. A column changed by hand is named too, and left to the
// owner, since no upgrade can give back what it lost.

#include <gtest/gtest.h>

#include "ToolRun.h"
#include "support/PgServer.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

struct Breakage {
    const char* name;
    bool onServer;
    QStringList statements;  // by the engine's shell, or the server's owner
    QString named;           // in the check's words
    bool restored = true;
};

void PrintTo(const Breakage& b, std::ostream* os) { *os << b.name; }

// A trigger of a data file's, replaced under its name by one that does nothing.
QStringList emptied(const QString& trigger, const QString& when) {
    return {u"DROP TRIGGER \"%1\""_s.arg(trigger),
            u"CREATE TRIGGER \"%1\" %2 BEGIN SELECT 1; END"_s.arg(trigger, when)};
}

// A server function of the store's, replaced by one that lets everything through.
QString passesAll(const QString& function) {
    return u"CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS "
           u"$$ BEGIN IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$"_s.arg(function);
}

const Breakage kBreakages[] = {
    {"KeyOnInsertDropped", false, {u"DROP TRIGGER postavshik_key_insert"_s}, u"нет правила postavshik_key_insert"_s},
    {"KeyOnUpdateEmptied", false, emptied(u"Tovar_key_update"_s, u"BEFORE UPDATE ON Tovar"_s),
     u"правило Tovar_key_update изменено"_s},
    {"DayOnInsertDropped",
     false,
     {u"DROP TRIGGER Nakladnaya_NDate_date_insert"_s},
     u"нет правила Nakladnaya_NDate_date_insert"_s},
    {"DayOnUpdateEmptied", false, emptied(u"Nakladnaya_NDate_date_update"_s, u"BEFORE UPDATE ON Nakladnaya"_s),
     u"правило Nakladnaya_NDate_date_update изменено"_s},
    {"LedgerOnInsertDropped",
     false,
     {u"DROP TRIGGER postavshik_changes_insert"_s},
     u"нет правила postavshik_changes_insert"_s},
    {"LedgerOnUpdateDropped", false, {u"DROP TRIGGER Tovar_changes_update"_s}, u"нет правила Tovar_changes_update"_s},
    {"LedgerOnDeleteEmptied", false, emptied(u"Tovar_changes_delete"_s, u"AFTER DELETE ON Tovar"_s),
     u"правило Tovar_changes_delete изменено"_s},
    {"LedgerDropped", false, {u"DROP TABLE kit_changes"_s}, u"нет правила kit_changes"_s},
    {"DeleteOfAParentDropped",
     false,
     {u"DROP TRIGGER postavshik_Tovar_TPID_delete"_s},
     u"нет правила postavshik_Tovar_TPID_delete"_s},
    {"KeyOfAParentEmptied", false, emptied(u"Tovar_Sklad_StID_key"_s, u"BEFORE UPDATE OF TID ON Tovar"_s),
     u"правило Tovar_Sklad_StID_key изменено"_s},
    {"FileColumnChanged",
     false,
     {u"ALTER TABLE Tovar RENAME COLUMN TCena TO TCenaWas"_s, u"ALTER TABLE Tovar ADD COLUMN TCena NUMERIC(14,1)"_s,
      u"UPDATE Tovar SET TCena = TCenaWas"_s, u"ALTER TABLE Tovar DROP COLUMN TCenaWas"_s},
     u"поле TCena имеет тип NUMERIC(14,1), а нужен CURRENCY"_s,
     false},

    {"LedgerTriggerDropped",
     true,
     {u"DROP TRIGGER tovar_changes_update ON tovar"_s},
     u"нет правила (триггер tovar_changes_update)"_s},
    {"LedgerTriggerDisabled",
     true,
     {u"ALTER TABLE tovar DISABLE TRIGGER tovar_changes_delete"_s},
     u"правило изменено (триггер tovar_changes_delete)"_s},
    {"LedgerTriggerOnAnotherFunction",
     true,
     {u"CREATE OR REPLACE TRIGGER postavshik_changes_insert AFTER INSERT ON postavshik FOR EACH STATEMENT EXECUTE "
      u"FUNCTION kit_changes_update()"_s},
     u"правило изменено (триггер postavshik_changes_insert)"_s},
    {"LedgerFunctionEmptied",
     true,
     {u"CREATE OR REPLACE FUNCTION kit_changes_insert() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS "
      u"$$ BEGIN RETURN NULL; END $$"_s},
     u"правило изменено (функция kit_changes_insert)"_s},
    {"FunctionOnTheSessionsSearchPath",
     true,
     {u"ALTER FUNCTION kit_changes_update() SET search_path = public"_s},
     u"правило изменено (функция kit_changes_update)"_s},
    {"FunctionOpenToEverybody",
     true,
     {u"GRANT EXECUTE ON FUNCTION kit_changes_delete() TO PUBLIC"_s},
     u"правило изменено (функция kit_changes_delete)"_s},
    {"DeleteOfAParentDroppedOnTheServer",
     true,
     {u"DROP TRIGGER postavshik_tovar_tpid ON postavshik"_s},
     u"нет правила (триггер postavshik_tovar_tpid)"_s},
    {"DeleteOfAParentLetThrough",
     true,
     {passesAll(u"kit_tovar_sklad_stid"_s)},
     u"правило изменено (функция kit_tovar_sklad_stid)"_s},
    {"ChildHoldingItsParentDropped",
     true,
     {u"DROP TRIGGER sklad_stid_holds ON sklad"_s},
     u"нет правила (триггер sklad_stid_holds)"_s},
    {"LengthCheckDropped",
     true,
     {u"ALTER TABLE tovar DROP CONSTRAINT tovar_tname_len"_s},
     u"нет правила (проверка tovar_tname_len)"_s},
    {"NumberCheckEmptied",
     true,
     {u"ALTER TABLE tovar DROP CONSTRAINT tovar_tcena_num, ADD CONSTRAINT tovar_tcena_num CHECK (true)"_s},
     u"правило изменено (проверка tovar_tcena_num)"_s},
    {"DayCheckNotValidated",
     true,
     {u"ALTER TABLE nakladnaya DROP CONSTRAINT nakladnaya_ndate_date, ADD CONSTRAINT nakladnaya_ndate_date CHECK "
      u"(ndate BETWEEN '0001-01-01' AND '9999-12-31') NOT VALID"_s},
     u"правило изменено (проверка nakladnaya_ndate_date)"_s},
    {"KeyDropped", true, {u"ALTER TABLE sklad DROP CONSTRAINT sklad_key"_s}, u"нет правила (ключ sklad_key)"_s},
    {"ServerColumnChanged",
     true,
     {u"ALTER TABLE tovar ALTER COLUMN tcena TYPE numeric(14,1)"_s},
     u"поле TCena имеет тип numeric(14,1), а нужен currency"_s,
     false},
};

class Rules : public ::testing::TestWithParam<Breakage> {};

TEST_P(Rules, ThatWentOrWereReplacedAreNamedByCheckAndMadeAgainByUpgrade) {
    const Breakage& b = GetParam();
    TempStore store(TempStore::Content::Demo, b.onServer);
    QString place = store.location();
    if (b.onServer) {
        place = PgServer::instance().asRole(store.location(), PgServer::kOwner);
        for (const QString& statement : b.statements) PgServer::instance().exec(place, statement);
    } else {
        for (const QString& statement : b.statements) store.exec(statement);
        store.closeConnection();
    }
    const ToolRun broken = tarveloDb({u"check"_s, place});
    EXPECT_EQ(broken.status, 1) << broken.out.toStdString() << broken.err.toStdString();
    EXPECT_TRUE(broken.out.contains(u"нарушение: "_s + b.named)) << broken.out.toStdString();

    const ToolRun upgraded = tarveloDb({u"upgrade"_s, place});
    const ToolRun after = tarveloDb({u"check"_s, place});
    if (b.restored) {
        EXPECT_EQ(upgraded.status, 0) << upgraded.err.toStdString();
        EXPECT_EQ(after.status, 0) << after.out.toStdString() << after.err.toStdString();
    } else {
        EXPECT_EQ(upgraded.status, 1);
        EXPECT_TRUE(upgraded.err.contains(b.named)) << upgraded.err.toStdString();
        EXPECT_EQ(after.out, broken.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Breakages, Rules, ::testing::ValuesIn(kBreakages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
