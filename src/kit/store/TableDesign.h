#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "kit/store/Catalog.h"

// Describes the tables a store must hold, for the engine that makes them with the rules it
// enforces for every writer: unique keys, days that exist, links that refuse a delete, and the
// change ledger.
namespace kit::schema {

using Column = ColumnInfo;

struct Index {
    QString name;
    QStringList columns;  // the key's columns follow, so equal rows keep key order
};

struct Table {
    QString name;
    QList<Column> columns;
    QStringList key;
    QList<Index> indexes;
};

// A child row names its parent by value. The parent cannot be deleted, nor its key changed,
// while children name it; a child naming no parent is accepted.
struct Link {
    QString child;
    QString childField;
    QString parent;
    QString parentField;
};

// The table of the design a name stands for, in any letter case ("tovar" on a server); none for a
// table the design does not hold.
inline const Table* find(const QList<Table>& tables, const QString& name) {
    for (const Table& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// A field of a table of the design, as the design spells it ("TKol-vo" for tkol-vo, on a server);
// none for a field the design's table does not hold.
inline const Column* findField(const QList<Table>& tables, const QString& table, const QString& field) {
    if (const Table* t = find(tables, table))
        for (const Column& c : t->columns)
            if (c.name.compare(field, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Whether the design has a table or a field of that name, in any letter case.
inline bool names(const QList<Table>& tables, const QString& name) {
    for (const Table& t : tables) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return true;
        for (const Column& c : t.columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// The change ledger: per table, how often it changed and how many rows it holds, kept in the same
// transaction as the change, so that every writer, also the engine's own shell, keeps it.
inline const QString kLedger = QStringLiteral("kit_changes");

}  // namespace kit::schema
