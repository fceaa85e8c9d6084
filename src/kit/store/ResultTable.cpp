/*
 * Builds the SQL texts that make, fill, read and drop a numbered result table, and copies rows
 * into one. The constructor fixes the quoted names that later texts reuse. Only copyRows() runs
 * anything, stepping two statements its caller prepared.
 */
#include "kit/store/ResultTable.h"

#include <QStringList>

#include "kit/store/Dialect.h"
#include "kit/store/SqlText.h"
#include "kit/store/Statement.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

int nextResultNumber() {
    static int n = 0;
    return ++n;
}

}  // namespace

ResultTable::ResultTable(const Dialect& dialect, const QList<ColumnInfo>& columns)
    : dialect_(dialect), info_{u"kit_result_%1"_s.arg(nextResultNumber()), columns, {}, {}, {}} {
    quotedName_ = sql::quoted(info_.name);
    QStringList names;
    for (const ColumnInfo& c : columns) names.append(sql::quoted(c.name));
    columnList_ = names.join(u", "_s);
}

// Keeps the name, so no new number is drawn and both sides name the same table.
ResultTable::ResultTable(const Dialect& dialect, const ResultTable& same)
    : dialect_(dialect), info_(same.info_), quotedName_(same.quotedName_), columnList_(same.columnList_) {}

QString ResultTable::create() const { return dialect_.createResultTable(info_.name, info_.columns); }

QString ResultTable::drop() const { return u"DROP TABLE IF EXISTS %1"_s.arg(quotedName_); }

QString ResultTable::fillFrom(const QString& select) const {
    return u"INSERT INTO %1 (%2) %3"_s.arg(quotedName_, columnList_, select);
}

QString ResultTable::insertNumbered() const {
    // One mark more than the columns, for the row id: two columns give three marks.
    QStringList marks(info_.columns.size() + 1, u"?"_s);
    return u"INSERT INTO %1 (%2, %3) VALUES (%4)"_s.arg(quotedName_, dialect_.rowid(), columnList_,
                                                        marks.join(u", "_s));
}

QString ResultTable::readAfter() const {
    return u"SELECT %1 FROM %2 WHERE %3 > ? ORDER BY %3 LIMIT ?"_s.arg(columnList_, quotedName_, dialect_.rowid());
}

int copyRows(Statement& rows, Statement& insert, int columns) {
    int n = 0;
    while (rows.step()) {
        insert.reset();
        // Parameters count from 0: the number, raised first so that rows start at 1, takes 0, and
        // column c takes c + 1.
        insert.bind(0, ++n);
        for (int c = 0; c < columns; ++c) insert.bind(c + 1, rows.value(c));
        insert.step();
    }
    insert.reset();
    return n;
}

}  // namespace kit
