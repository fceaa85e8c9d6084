#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "kit/store/Schema.h"

// The tables as the engine makes them, with the rules it enforces for every writer as checks and
// triggers, and the change ledger's triggers.
namespace kit::sqlite {

// A rule named after the schema object that shows it is there; its statements add it where it is
// missing.
struct Rule {
    QString name;
    QStringList statements;
};
QList<Rule> rules(const QList<schema::Table>& tables, const QList<schema::Link>& links);

QStringList createStatements(const QList<schema::Table>& tables, const QList<schema::Link>& links);

}  // namespace kit::sqlite
