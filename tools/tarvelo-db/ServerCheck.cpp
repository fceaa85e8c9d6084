/*
 * Compares an office on a PostgreSQL server with the tables and rules the engine's schema calls
 * for, and prints each departure as it is met. onServer opens one read transaction, sends the
 * schema's tables one by one through OfficeCheck and then the rules together, and has verdict turn
 * the number of faults into the exit status. A fault does not stop the run, so one report covers
 * the whole office; a missing table ends only the checks of that table.
 */
#include "ServerCheck.h"

#include <QHash>

#include "Check.h"
#include "ToolOutput.h"
#include "kit/store/Connection.h"
#include "kit/store/Engine.h"
#include "kit/store/SqlText.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/postgres/PgSchema.h"

using namespace Qt::StringLiterals;

namespace check {

namespace {

// Borrows the connection, which must outlive it, and relies on the caller's transaction for a
// steady view. The count of faults runs on across tables and rules.
class OfficeCheck {
public:
    explicit OfficeCheck(kit::Connection& office) : office_(office) {}

    void table(const kit::schema::Table& t) {
        const std::optional<kit::TableInfo> info = office_.tableInfo(t.name);
        if (!info) {
            tool::out(u"Таблица %1"_s.arg(t.name));
            fault(u"таблицы нет"_s);
            return;
        }
        // A quoted name is matched by PostgreSQL letter for letter, so the schema's name is
        // lowered before it is quoted.
        const qlonglong rows = number(u"SELECT count(*) FROM %1"_s.arg(kit::sql::quoted(t.name.toLower())));
        tool::out(u"Таблица %1, записей: %2"_s.arg(t.name).arg(rows));
        for (const kit::schema::Column& c : t.columns) {
            // Columns are found by name, so their order in the table plays no part. The declared
            // type is compared as text with what this connection's dialect would write for the
            // column.
            const int i = info->columnIndex(c.name);
            if (i < 0)
                fault(u"нет поля %1"_s.arg(c.name));
            else if (const QString wanted = office_.dialect().declarationOf(c); info->declared.value(i) != wanted)
                fault(u"поле %1 имеет тип %2, а нужен %3"_s.arg(c.name, info->declared.value(i), wanted));
        }
        // A missing ledger row and a null count both come back as a null value and are reported
        // alike. Otherwise the counts must be equal: a ledger that says 120 for a table of 118
        // rows is a fault that names both numbers.
        const QVariant kept = value(u"SELECT rows FROM %1 WHERE lower(name) = %2"_s.arg(
            kit::sql::quoted(kit::schema::kLedger), kit::sql::literal(t.name.toLower())));
        if (kept.isNull())
            fault(u"в учёте изменений (%1) нет строки таблицы"_s.arg(kit::schema::kLedger));
        else if (kept.toLongLong() != rows)
            fault(u"учёт изменений (%1) числит записей: %2, а их %3; окна покажут неверное число записей"_s
                      .arg(kit::schema::kLedger)
                      .arg(kept.toLongLong())
                      .arg(rows));
    }

    // Every rule by its name and body: one replaced by another under its name binds nobody.
    void rules() {
        // The expected rules are built for the schema the connection is working in, so an office
        // is compared with rules made for its own schema.
        const QString schema = value(u"SELECT current_schema()"_s).toString();
        const QList<kit::postgres::Rule> all = kit::postgres::rules(schema, kit::engine().tables, kit::engine().links);
        // What the server holds, keyed by kind and name together, with the third column of the
        // query as the value to compare. The same objectKey is used for the lookup below, so both
        // sides must go on building keys through it.
        QHash<QString, QString> objects;
        auto found = office_.prepare(kit::postgres::ruleObjectsStatement(all, kit::engine().tables), kit::Rows::Few);
        while (found->step())
            objects.insert(kit::postgres::objectKey(found->value(0).toString(), found->value(1).toString()),
                           found->value(2).toString());
        const QList<kit::postgres::Rule> notInPlace = kit::postgres::rulesNotInPlace(all, objects);
        if (notInPlace.isEmpty()) {
            tool::out(u"Правила хранилища: все на месте"_s);
            return;
        }
        tool::out(u"Правила хранилища"_s);
        // A rule not in place is either there in another form or not there at all; its key in
        // objects tells which, and each one counts as a fault.
        for (const kit::postgres::Rule& r : notInPlace)
            fault(objects.contains(kit::postgres::objectKey(r.kind, r.name))
                      ? u"правило изменено (%1): оно не такое, каким его делает программа"_s.arg(
                            kit::postgres::ruleTitle(r))
                      : u"нет правила (%1)"_s.arg(kit::postgres::ruleTitle(r)));
        tool::out(u"  Правила восстанавливает владелец базы данных командой tarvelo-db upgrade АДРЕС."_s);
    }

    int faults() const { return faults_; }

private:
    QVariant value(const QString& sql) {
        // No row gives an invalid QVariant, which isNull() reports as null and number() turns into
        // 0; a caller that must tell absence from zero has to use value().
        auto statement = office_.prepare(sql, kit::Rows::Few);
        return statement->step() ? statement->value(0) : QVariant();
    }
    qlonglong number(const QString& sql) { return value(sql).toLongLong(); }

    void fault(const QString& text) {
        ++faults_;
        tool::out(u"  нарушение: "_s + text);
    }

    kit::Connection& office_;
    int faults_ = 0;
};

}  // namespace

int onServer(const QString& address) {
    // Opened as existing only: a check has to look at an office, not bring one into being.
    const auto office = kit::engine().connect(address, {}, kit::OpenMode::Existing);
    // One moment: a table's rows and its ledger count agree while clerks post.
    office->begin(kit::TransactionKind::Read);
    tool::out(u"Проверка базы данных %1"_s.arg(kit::postgres::shownAddress(address)));
    OfficeCheck check(*office);
    for (const kit::schema::Table& t : kit::engine().tables) check.table(t);
    check.rules();
    // Nothing was written, so rollback simply ends the read transaction.
    office->rollback();
    return verdict(check.faults());
}

}  // namespace check
