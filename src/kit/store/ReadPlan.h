#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

#include "kit/store/Catalog.h"

namespace kit {

// How a cursor reads its rows, handed to whoever reads them again apart from it (a report's one
// moment of them, a chart's points): a table's rows in the order of an index's columns, the row id
// last, or the result of a statement with the values of its parameters. A detail's link and a range
// are the cursor's own, not the plan's.
struct ReadPlan {
    enum class Source { Table, Statement };
    Source source = Source::Table;
    QString database;  // the alias or named connection the cursor reads through
    QString describe;  // for messages: "Таблица Tovar" or "Запрос"

    // A table: its description and the positions of the order's columns.
    TableInfo table;
    QList<int> order;

    // A statement, as its cursor was given it, and its shape as the cursor's connection checked it
    // (its columns named as the cursor names them) while the cursor is open: a reader need not ask
    // the engine again.
    QString statement;
    QVariantList parameters;
    std::optional<QueryShape> shape;
};

}  // namespace kit
