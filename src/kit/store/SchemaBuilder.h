#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "kit/store/Catalog.h"

// Describes tables for the store and turns them into the statements that create them,
// with the rules the store itself enforces: unique keys, days that exist, and links that refuse a
// delete.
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

// A rule the store enforces for every writer, named after the schema object that shows it is there;
// its statements add it where it is missing.
struct Rule {
    QString name;
    QStringList statements;
};
QList<Rule> rules(const QList<Table>& tables, const QList<Link>& links);

// The change ledger: per table, how often it changed and how many rows it holds, kept by triggers in
// the same transaction as the change, so that every writer, also the engine's own shell, keeps it.
inline const QString kLedger = QStringLiteral("kit_changes");

QStringList createStatements(const QList<Table>& tables, const QList<Link>& links);

}  // namespace kit::schema
