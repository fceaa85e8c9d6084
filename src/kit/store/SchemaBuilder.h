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

// A rule the store enforces for every writer, by name; its statement adds it if it is missing.
struct Rule {
    QString name;
    QString statement;
};
QList<Rule> rules(const QList<Table>& tables, const QList<Link>& links);

QStringList createStatements(const QList<Table>& tables, const QList<Link>& links);

}  // namespace kit::schema
