#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "kit/store/TableDesign.h"

// The tables as the engine makes them, with the rules it enforces for every writer as checks and
// triggers, and the change ledger's triggers.
namespace kit::sqlite {

// A rule named after the schema object that shows it is there, with the object's text as the file's
// schema keeps it (none: its being there is enough); its statements make it afresh in place of
// whatever stands under its name.
struct Rule {
    QString name;
    QString definition;
    QStringList statements;
};
QList<Rule> rules(const QList<schema::Table>& tables, const QList<schema::Link>& links);
// The rules whose object is missing or not as the rule makes it, given the schema's objects: each
// one's text by its name in lower case.
QList<Rule> rulesNotInPlace(const QList<Rule>& rules, const QHash<QString, QString>& objects);

// What the store refuses in a column's values, by its check or its rule on days: the condition of
// a value that breaks it, over the bare column name for a search of many rows, and the words that
// say so.
struct ValueRule {
    QString broken;
    QString message;
};
ValueRule valueRuleOf(const schema::Column& c);

// The rows already in a table that its rules on inserted rows (its columns' checks, the rules on
// days and keys above) would have refused: a statement that selects, by row id, each such row's
// id and for each rule whether the row breaks it and the values of the rule's fields. Rows put in
// under the table's primary key, with its columns' checks off and before the rules, are so checked
// all at once.
struct Breaches {
    struct Refusal {
        QStringList fields;
        QString message;
    };
    QString table;
    QList<Refusal> rules;
    QString select;
};
QList<Breaches> breaches(const QList<schema::Table>& tables);

// The tables with their columns' checks and keys, and their other indexes, apart: the indexes and
// the rules can follow once rows are in.
QStringList tableStatements(const QList<schema::Table>& tables);
QStringList indexStatements(const QList<schema::Table>& tables);
// All of it: the tables, their indexes, the rules and the change ledger.
QStringList createStatements(const QList<schema::Table>& tables, const QList<schema::Link>& links);

}  // namespace kit::sqlite
