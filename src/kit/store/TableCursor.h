#pragma once

#include <QPointer>
#include <QString>

#include "kit/store/DataSet.h"

namespace kit {

class Database;

// A cursor over one table of the store, opened on an alias or a named connection, in the order
// of the primary key, a named secondary index or an index field, optionally following a master.
class TableCursor : public DataSet {
    Q_OBJECT
public:
    TableCursor(QObject* parent, const QString& tableName, const QString& databaseName);
    ~TableCursor() override;

    const QString& tableName() const { return tableName_; }
    const QString& databaseName() const { return databaseName_; }

    void setIndexName(const QString& name) { indexName_ = name; }
    const QString& indexName() const { return indexName_; }
    // Orders by an index whose leading column is the field; equal rows keep key order.
    void setIndexFieldNames(const QString& field) { indexField_ = field; }
    const QString& indexFieldNames() const { return indexField_; }
    // Follows the master's current record: only rows whose leading index column equals the
    // master's field, and new records take that value.
    void setMaster(DataSet* master, const QString& masterField);

    // Limits the rows to those whose leading index column lies within the bounds, given as texts
    // converted by that column's field; an empty text is an open end. The first row becomes current.
    void setRange(const QString& low, const QString& high);
    void cancelRange();

    // The table in the cursor's order; it may be asked before the cursor opens.
    ReadPlan readPlan() const override;

protected:
    Storage openStorage() override;
    qint64 insertRow(const Row& row) override;
    WriteResult updateRow(const Row& row, const QSet<int>& columns, const Row& shown) override;
    WriteResult deleteRow(const Row& shown) override;
    void checkCanModify() const override {}
    quint64 storeVersion() const override;
    void initNewRecord(Row& row) override;
    QString describe() const override;

private:
    class MasterLink;
    QList<int> orderIn(const TableInfo& table) const;
    QVariant masterValue() const;
    // The master's current record by its row id; 0 for one not stored yet, or none.
    qint64 masterRecord() const;
    // Whether the rows are to be read again for the master's value; the value is given.
    bool mustFollow(const QVariant& value) const;
    void follow();
    // The first rows of the master's value sent ahead of the follow that reads them; or, as the
    // master reads the rows whose first it moves to, those at that row's value, read with them.
    void followAhead();
    void followLinked(const KeysetQuery::Read& masterRead);
    std::optional<QVariant> bound(const QString& text) const;
    WriteResult whyNotWritten(const Row& shown);
    WriteResult writeAsShown(const QString& sql, const QVariantList& values, const Row& shown);
    // The record as shown, by its row id and the given columns' values, empty ones included.
    QString stillAsShown(const QList<int>& columns) const;

    QString tableName_;
    QString databaseName_;
    QString indexName_;
    QString indexField_;
    Database* db_ = nullptr;
    const TableInfo* table_ = nullptr;
    QPointer<DataSet> master_;
    QString masterField_;
    std::unique_ptr<MasterLink> masterLink_;
    int linkColumn_ = -1;
    std::optional<QVariant> followedValue_;  // the master's value the rows were last read for
    qint64 followedRecord_ = 0;              // and the master's record they were read for
};

}  // namespace kit
