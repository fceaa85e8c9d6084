/*
 * Serves the rows of a read plan by position from inside one read transaction, so that the count
 * taken at the start holds for every later read. The constructor opens either a table, read
 * directly by a forward and a backward statement, or a query, whose rows are copied into a result
 * table as far as they are asked for and read back from there. Whether result_ is set tells rows()
 * which of the two it has. Errors are rethrown through fail, which puts the plan's description in
 * front, and the destructor drops the statements before it rolls back.
 */
#include "kit/store/HeldMoment.h"

#include <QStringList>

#include "kit/store/DatabaseError.h"
#include "kit/store/PlanStatement.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace kit {

// The connection is held by reference and used by the destructor, so it has to outlive this
// object.
HeldMoment::HeldMoment(Connection& connection, const ReadPlan& plan)
    : connection_(connection), describe_(plan.describe) {
    readingPlan(describe_, [&] {
        if (plan.source == ReadPlan::Source::Statement) prepareQuery(plan);
        try {
            // The moment is that of the first read, which follows; the result goes with the connection.
            connection_.begin(TransactionKind::Read);
        } catch (const DatabaseError& e) {
            fail(u"не удалось начать чтение: %1"_s.arg(e.detail()));
        }
        if (plan.source == ReadPlan::Source::Statement)
            openQuery();
        else
            openTable(plan);
    });
}

// The statements go before their connection; ending the transaction lets writers checkpoint past
// this moment.
HeldMoment::~HeldMoment() {
    forward_.reset();
    backward_.reset();
    making_.reset();
    store_.reset();
    readResult_.reset();
    connection_.rollback();
}

void HeldMoment::fail(const QString& what) const { throw DatabaseError(u"%1: %2"_s.arg(describe_, what)); }

std::unique_ptr<Statement> HeldMoment::prepare(const QString& sql, Rows rows) {
    try {
        return connection_.prepare(sql, rows);
    } catch (const DatabaseError& e) {
        fail(e.detail());
    }
}

void HeldMoment::bindParameters(Statement& statement) const {
    for (int i = 0; i < parameters_.size(); ++i) statement.bind(i, parameters_[i]);
}

QVariantList HeldMoment::rowOf(const Statement& stmt) const {
    QVariantList row;
    row.reserve(columns_.size());
    for (int c = 0; c < columns_.size(); ++c) row.append(stmt.value(c));
    return row;
}

QList<QVariantList> HeldMoment::rows(int first, int n) {
    return readingPlan(describe_, [&] { return result_ ? resultRows(first, n) : tableRows(first, n); });
}

// --- a table --------------------------------------------------------------------------------

void HeldMoment::openTable(const ReadPlan& plan) {
    const Dialect& dialect = connection_.dialect();
    columns_ = plan.table.columns;
    QStringList names, order;
    for (const ColumnInfo& c : columns_) names.append(sql::quoted(c.name));
    // The plan's order holds indexes into its columns, so the quoted names can be reused.
    for (int c : plan.order) order.append(names[c]);
    const QString from = u"SELECT %1 FROM %2 ORDER BY "_s.arg(names.join(u", "_s), sql::quoted(plan.table.name));
    forward_ = prepare(from + dialect.orderBy(order) + u" LIMIT ? OFFSET ?"_s, Rows::Many);
    // Positions counted from the end name the same rows as those from the front only while the two
    // orders are exact mirrors.
    backward_ = prepare(from + dialect.orderBy(order, true) + u" LIMIT ? OFFSET ?"_s);

    auto counting = prepare(u"SELECT count(*) FROM %1"_s.arg(sql::quoted(plan.table.name)));
    count_ = counting->step() ? counting->value(0).toInt() : 0;
}

QList<QVariantList> HeldMoment::tableRows(int first, int n) {
    QList<QVariantList> out;
    out.reserve(n);
    // The caller keeps first + n within count_. With 1000 rows, a call for 50 from row 900 has 50
    // rows behind it and, with the forward statement not started, 900 to skip, so it reads
    // backwards. Had the forward statement stood at 890, only 10 would be skipped and it would
    // read on.
    const int fromEnd = count_ - (first + n);
    const int skip = forwardNext_ >= 0 && first >= forwardNext_ ? first - forwardNext_ : first;
    if (fromEnd < skip) {
        // Nearer the end: read backwards from it and turn the rows round.
        backward_->reset();
        backward_->bind(0, n);
        backward_->bind(1, fromEnd);
        while (backward_->step()) out.prepend(rowOf(*backward_));
        // The forward statement is not touched by a backward read, so a later call can still go on
        // from forwardNext_.
        backward_->reset();
    } else {
        if (forwardNext_ < 0 || first < forwardNext_) {
            forward_->reset();
            // The limit covers the whole rest of the table, not just n rows, so that following
            // calls can step on without running the statement again.
            forward_->bind(0, count_ - first);
            forward_->bind(1, first);
            forwardNext_ = first;
        }
        // The size is tested before the step: the other way round, one more row would be taken
        // from the statement and lost to the next call. Rows before first are stepped over and
        // dropped.
        while (out.size() < n && forward_->step())
            if (forwardNext_++ >= first) out.append(rowOf(*forward_));
    }
    if (out.size() != n) fail(u"прочитано записей меньше, чем насчитано"_s);
    return out;
}

// --- a statement ----------------------------------------------------------------------------

// The result's table is made before the moment is fixed: a read cannot make tables everywhere.
void HeldMoment::prepareQuery(const ReadPlan& plan) {
    PlanStatement statement;
    try {
        statement = planStatement(connection_, plan);
    } catch (const DatabaseError& e) {
        fail(e.detail());
    }
    select_ = statement.select;
    columns_ = statement.columns;
    parameters_ = statement.parameters;
    result_ = std::make_unique<ResultTable>(connection_.dialect(), columns_);
    try {
        // Run at once, since the statements that fill and read this table are prepared later, in
        // openQuery.
        prepare(result_->create())->runToEnd();
    } catch (const DatabaseError& e) {
        fail(u"не удалось подготовить результат: %1"_s.arg(e.detail()));
    }
}

void HeldMoment::openQuery() {
    making_ = prepare(select_, Rows::Many);
    bindParameters(*making_);

    // The count comes first and cheaply; the result itself is made as far as it is read.
    auto counting = prepare(u"SELECT count(*) FROM (\n%1\n) AS counted"_s.arg(select_));
    // The count runs the same select as making_ and needs the same parameters, or makeUpTo would
    // find the two at odds.
    bindParameters(*counting);
    try {
        count_ = counting->step() ? counting->value(0).toInt() : 0;
    } catch (const DatabaseError& e) {
        fail(u"не удалось выполнить: %1"_s.arg(e.detail()));
    }
    store_ = prepare(result_->insertNumbered());
    readResult_ = prepare(result_->readAfter());
}

void HeldMoment::makeUpTo(int rows) {
    // Goes on from where the last call stopped: with 100 rows made and 150 asked for it steps 50
    // times, and with 100 or fewer asked for it does nothing.
    while (making_ && made_ < rows) {
        bool more;
        try {
            more = making_->step();
        } catch (const DatabaseError& e) {
            fail(u"не удалось выполнить: %1"_s.arg(e.detail()));
        }
        if (!more) {
            // An empty making_ is the mark that the result is complete; the loop, the check below
            // and makeMore all go by it.
            making_.reset();
            break;
        }
        store_->reset();
        // Rows are numbered from 1 here, so the zero-based first that resultRows binds is the
        // number of the row just before those it wants.
        store_->bind(0, made_ + 1);
        for (int c = 0; c < columns_.size(); ++c) store_->bind(c + 1, making_->value(c));
        try {
            store_->step();
        } catch (const DatabaseError& e) {
            fail(u"не удалось сохранить результат: %1"_s.arg(e.detail()));
        }
        ++made_;
    }
    // The result of one moment has as many rows as were counted in it.
    if (!making_ && made_ != count_) fail(u"результат запроса не совпал с подсчётом"_s);
}

bool HeldMoment::makeMore(int n) {
    // Also the answer for a table, which has no result to make.
    if (!making_) return false;
    readingPlan(describe_, [&] { makeUpTo(made_ + n); });
    // Reaching the last row does not yet show the end. With 100 rows all made this still returns
    // true; the next call steps once more, finds nothing and returns false.
    return making_ != nullptr;
}

QList<QVariantList> HeldMoment::resultRows(int first, int n) {
    makeUpTo(first + n);
    QList<QVariantList> out;
    out.reserve(n);
    readResult_->reset();
    readResult_->bind(0, first);
    readResult_->bind(1, n);
    while (readResult_->step()) out.append(rowOf(*readResult_));
    // Ends this read before makeUpTo inserts into the same table again.
    readResult_->reset();
    if (out.size() != n) fail(u"прочитано записей меньше, чем насчитано"_s);
    return out;
}

}  // namespace kit
