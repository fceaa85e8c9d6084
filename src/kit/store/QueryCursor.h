#pragma once

#include <QString>
#include <QVariant>
#include <memory>

#include "kit/store/Catalog.h"
#include "kit/store/DataSet.h"
#include "kit/store/ResultTable.h"

namespace kit {

class Database;

// The read-only result of one statement run on an alias. Opening checks the statement; the result
// is made when it is first read, in a result table of the connection's temporary store, and is
// held as of that moment until the cursor closes. Typed values reach the statement only as its one
// bound parameter, never as part of its text.
class QueryCursor : public DataSet {
    Q_OBJECT
public:
    explicit QueryCursor(QObject* parent, const QString& databaseName);
    ~QueryCursor() override;

    // The statement; lines are joined with line breaks. A new text takes effect at the next open.
    void setSql(const QStringList& lines);
    const QString& sql() const { return sql_; }
    // The statement's one parameter ("?" or ":name"); an unset parameter is empty.
    void setParam(const QVariant& value) { param_ = value; }
    const QVariant& param() const { return param_; }
    const QString& databaseName() const { return databaseName_; }
    bool isReadOnly() const override { return true; }

    // The statement with its parameter; it may be asked before the cursor opens, and once it is
    // open it carries the statement's shape as opening checked it.
    ReadPlan readPlan() const override;

protected:
    Storage openStorage() override;
    void closeStorage() override;
    qint64 insertRow(const Row&) override { readOnly(); }
    WriteResult updateRow(const Row&, const QSet<int>&, const Row&) override { readOnly(); }
    WriteResult deleteRow(const Row&) override { readOnly(); }
    void checkCanModify() const override { readOnly(); }
    QString describe() const override { return QStringLiteral("Запрос"); }

private:
    [[noreturn]] void readOnly() const;
    QList<ColumnInfo> resultColumns();
    void makeResult();

    QString databaseName_;
    QString sql_;
    QString select_;  // the statement as the engine reads just the result's columns
    QVariant param_;
    int paramCount_ = 0;
    Database* db_ = nullptr;
    std::unique_ptr<ResultTable> result_;
    bool resultMade_ = false;
};

}  // namespace kit
