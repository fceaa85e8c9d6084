#include "kit/store/QueryCursor.h"

#include <QStringList>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/ReadTransaction.h"
#include "kit/store/RowReader.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

int nextResultNumber() {
    static int n = 0;
    return ++n;
}

}  // namespace

QueryCursor::QueryCursor(QObject* parent, const QString& databaseName)
    : DataSet(parent), databaseName_(databaseName), resultTable_(u"kit_result_%1"_s.arg(nextResultNumber())) {}

QueryCursor::~QueryCursor() {
    // The result table lives in the connection's temporary store and goes with the cursor.
    if (isActive()) close();
}

void QueryCursor::setSql(const QStringList& lines) { sql_ = lines.join(u'\n'); }

void QueryCursor::readOnly() const { fail(u"результат запроса изменить нельзя"_s); }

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
    result_ = TableInfo{resultTable_, resultColumns(), {}, {}, {}};
    auto reader = std::make_unique<RowReader>(*db_, result_, QList<int>{});
    reader->setDenseRowids(true);
    reader->setBeforeFirstRead([this] { makeResult(); });
    return {std::move(reader), &result_};
}

void QueryCursor::makeResult() {
    QStringList names;
    for (const ColumnInfo& c : result_.columns) names.append(sql::quoted(c.name));
    try {
        db_->run(u"DROP TABLE IF EXISTS %1"_s.arg(sql::quoted(resultTable_)), resultTable_);
        db_->run(db_->createResultTable(resultTable_, result_.columns), resultTable_);
    } catch (const DatabaseError& e) {
        fail(u"не удалось подготовить результат: %1"_s.arg(e.detail()));
    }
    // The statement only reads, however the clerk wrote it: it runs in a read transaction.
    try {
        const ReadTransaction reading(*db_, resultTable_);
        auto fill = db_->prepare(
            u"INSERT INTO %1 (%2) %3"_s.arg(sql::quoted(resultTable_), names.join(u", "_s), select_), resultTable_);
        if (paramCount_ > 0) fill->bind(0, param_);
        fill->runToEnd();
    } catch (const DatabaseError& e) {
        db_->run(u"DROP TABLE IF EXISTS %1"_s.arg(sql::quoted(resultTable_)), resultTable_);
        fail(u"не удалось выполнить: %1"_s.arg(e.detail()));
    }
    resultMade_ = true;
}

void QueryCursor::closeStorage() {
    if (!db_ || !resultMade_) return;
    resultMade_ = false;
    try {
        db_->run(u"DROP TABLE IF EXISTS %1"_s.arg(sql::quoted(resultTable_)), resultTable_);
    } catch (const DatabaseError&) {
        // The result goes with the connection at the latest.
    }
}

}  // namespace kit
