#include "kit/store/QueryCursor.h"

#include <optional>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/ReadTransaction.h"
#include "kit/store/RowReader.h"
#include "kit/store/Statement.h"

using namespace Qt::StringLiterals;

namespace kit {

QueryCursor::QueryCursor(QObject* parent, const QString& databaseName) : DataSet(parent), databaseName_(databaseName) {}

QueryCursor::~QueryCursor() {
    // The result table lives in the connection's temporary store and goes with the cursor.
    if (isActive()) close();
}

void QueryCursor::setSql(const QStringList& lines) { sql_ = lines.join(u'\n'); }

void QueryCursor::readOnly() const { fail(u"результат запроса изменить нельзя"_s); }

ReadPlan QueryCursor::readPlan() const {
    ReadPlan plan;
    plan.source = ReadPlan::Source::Statement;
    plan.database = databaseName_;
    plan.describe = describe();
    plan.statement = sql_;
    plan.parameters = {param_};
    if (isActive()) plan.shape = QueryShape{result_->info().columns, paramCount_, select_};
    return plan;
}

// Names and declared types of the statement's columns, so that the result keeps the store's types.
QList<ColumnInfo> QueryCursor::resultColumns() {
    QueryShape shape;
    try {
        shape = db_->shapeOf(sql_);
    } catch (const DatabaseError& e) {
        fail(e.text());
    }
    paramCount_ = shape.parameters;
    if (paramCount_ > 1) fail(u"у запроса может быть только один параметр"_s);
    select_ = shape.select;
    return distinctNames(shape.columns);
}

// Opening checks the statement only; its result is made when it is first read and kept until the
// cursor closes, so that a cursor nothing reads costs no more than preparing its statement.
DataSet::Storage QueryCursor::openStorage() {
    db_ = &Database::byName(databaseName_);
    const QList<ColumnInfo> columns = resultColumns();
    if (!db_->keepsResults()) scratch_ = Database::scratch();
    result_ = std::make_unique<ResultTable>(resultPlace().dialect(), columns);
    auto reader = std::make_unique<RowReader>(resultPlace(), result_->info(), QList<int>{});
    reader->setDenseRowids(true);
    reader->setBeforeRead([this] { ensureResult(); });
    return {std::move(reader), &result_->info()};
}

// A run that failed is not run again behind the clerk's back; a result that went with its session is.
void QueryCursor::ensureResult() {
    if (resultTried_ && !resultMade_) return;
    if (resultMade_ && scratch_) return;
    const bool keeps = db_->keepsResults();  // the session made whole first: it may be another now
    if (resultMade_ && resultSession_ == db_->session()) return;
    if (!keeps && !scratch_) {
        scratch_ = Database::scratch();
        result_ = std::make_unique<ResultTable>(scratch_->dialect(), *result_);
        reader().setDatabase(*scratch_);
    }
    makeResult();
}

// The result's table is made again and filled in one round trip: its making goes ahead of the
// fill, and is asked about first.
void QueryCursor::makeResult() {
    resultTried_ = true;
    resultMade_ = false;
    if (scratch_) return copyResult();
    std::unique_ptr<Statement> drop, create;
    try {
        drop = db_->prepare(result_->drop());
        drop->start();
        create = db_->prepare(result_->create());
        create->start();
    } catch (const DatabaseError& e) {
        fail(u"не удалось подготовить результат: %1"_s.arg(e.detail()));
    }
    // The statement only reads, however the clerk wrote it: it runs in a read transaction.
    std::optional<DatabaseError> unfilled;
    try {
        const ReadTransaction reading(*db_);
        auto fill = db_->prepare(result_->fillFrom(select_));
        if (paramCount_ > 0) fill->bind(0, param_);
        fill->runToEnd();
    } catch (const DatabaseError& e) {
        unfilled = e;
    }
    try {
        drop->runToEnd();
        create->runToEnd();
    } catch (const DatabaseError& e) {
        fail(u"не удалось подготовить результат: %1"_s.arg(e.detail()));
    }
    if (unfilled) {
        db_->run(result_->drop());
        fail(u"не удалось выполнить: %1"_s.arg(unfilled->detail()));
    }
    resultSession_ = db_->session();
    resultMade_ = true;
}

// The rows come in blocks, in one read of the server, and go into the private database at once.
void QueryCursor::copyResult() {
    try {
        scratch_->run(result_->drop());
        scratch_->run(result_->create());
    } catch (const DatabaseError& e) {
        fail(u"не удалось подготовить результат: %1"_s.arg(e.detail()));
    }
    try {
        const ReadTransaction reading(*db_);
        auto rows = db_->prepare(select_, Rows::Many);
        if (paramCount_ > 0) rows->bind(0, param_);
        scratch_->write([&] {
            copyRows(*rows, *scratch_->prepare(result_->insertNumbered()), int(result_->info().columns.size()));
        });
    } catch (const DatabaseError& e) {
        fail(u"не удалось выполнить: %1"_s.arg(e.detail()));
    }
    resultMade_ = true;
}

// The result goes unawaited, with the next round trip.
void QueryCursor::closeStorage() {
    const bool made = std::exchange(resultMade_, false);
    resultTried_ = false;
    if (scratch_) {
        scratch_.reset();
        return;
    }
    if (!db_ || !made) return;
    try {
        db_->prepare(result_->drop())->start();
    } catch (const DatabaseError&) {
        // The result goes with the connection at the latest.
    }
}

}  // namespace kit
