#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/store/CursorPosition.h"
#include "kit/store/Field.h"
#include "kit/store/KeysetQuery.h"
#include "kit/store/ReadPlan.h"
#include "kit/store/Row.h"

namespace kit {

class RowReader;
struct TableInfo;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// How a write to a record that was read earlier went: made, or not made because another program
// deleted the record (or replaced it under its row id) or changed it meanwhile.
enum class WriteResult { Written, Gone, Changed };

enum class DataEvent {
    DataSetChange,  // the rows or the current record were replaced: open, post, cancel, delete, range
    RecordChange,   // the current record moved, or editing of it started
    FieldChange,    // a field of the current record changed value (null field: any of them)
    StateChange,    // browse, editing, inserting
    RowsChange,     // the other rows were read again; the current record is as it was
};

// What a binding to the cursor hears; bound controls stand behind it.
class DataSetObserver {
public:
    virtual ~DataSetObserver() = default;
    // Every observer hears of an event before any is told it: what they will read goes ahead, so
    // that their reads share a round trip.
    virtual void dataEventComing(DataEvent, Field*) {}
    virtual void dataEvent(DataEvent event, Field* field) = 0;
    // The cursor is about to read the rows whose first is the record it moves to: what follows it
    // may read with them.
    virtual void moveReads(const KeysetQuery::Read&) {}
    // Bound controls write their changed texts into their fields; validation hooks run here.
    virtual void updateRecord() {}
};

// A cursor: field objects, a current record, the states browse, editing and inserting, and the
// moves and edits the windows rely on. Rows come from a RowReader, never the whole table at once.
class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject* parent);
    ~DataSet() override;

    // Field objects, declared before the cursor opens (adding one to an open cursor is refused).
    // Without a type the column's own is used.
    Field& addField(const QString& name, std::optional<FieldType> type = {}, int size = 0);
    Field& addCalcField(const QString& name, FieldType type, int size = 0);
    QList<Field*> fields() const;
    Field* findField(const QString& name) const;
    Field& fieldByName(const QString& name) const;
    // Runs for every record read and whenever a field of the edited record changes.
    void setOnCalcFields(std::function<void()> hook) { onCalcFields_ = std::move(hook); }

    void open();
    void close();
    bool isActive() const { return state_ != DataSetState::Inactive; }
    DataSetState state() const { return state_; }
    bool isEditing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    bool isModified() const { return modified_; }
    virtual bool isReadOnly() const { return false; }

    int recordCount();
    bool isEmpty();
    int recNo();  // 0-based position of the current record, exact
    bool bof() const { return position_.atStart(); }
    bool eof();

    // Moves settle the current record first, happen only if that succeeds, and compute their
    // target only then.
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int delta);
    void moveTo(int pos);
    void scrollTo(int pos);

    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();
    // Posts a changed record, drops an untouched one; details settle first.
    void settle();

    // Rows as a grid shows them: the stored rows with a new record at its place while inserting.
    int displayCount();
    int currentDisplayRow();
    QVariant displayValue(int row, const Field& field);
    // The record a grid row shows (0 for a pending one), and a move to a record by its row id.
    qint64 rowidAtDisplayRow(int row);
    void moveToRecord(qint64 rowid);
    // The grid row a record shows at, while the cursor holds it; reads nothing.
    std::optional<int> displayRowOf(qint64 rowid);

    // The first row in the cursor's order whose key field equals the value; the current record
    // does not move. Field names are matched without regard to letter case.
    std::optional<QVariantList> lookup(const QString& keyField, const QVariant& value, const QStringList& resultFields);

    // Re-reads the rows when another cursor or program changed the table since they were read,
    // keeping a pending edit as it is.
    void resyncIfStale();
    // How many rows a grid shows above and below the current record: what a re-read reads around it.
    void showsAround(int above, int below);

    void attach(DataSetObserver* observer);
    void detach(DataSetObserver* observer);
    // Detail cursors settle before this cursor posts, cancels, deletes, settles or moves.
    void addDetail(DataSet* detail) { details_.append(detail); }
    void removeDetail(DataSet* detail) { details_.removeAll(detail); }

    // Field access on the active record (the current one, or a row being calculated).
    QVariant fieldValue(const Field& field);
    void setFieldValue(Field& field, const QVariant& value);

    // How the cursor reads its rows, for reading them again apart from it.
    virtual ReadPlan readPlan() const = 0;

protected:
    struct Storage {
        std::unique_ptr<RowReader> reader;
        const TableInfo* table = nullptr;
    };
    virtual Storage openStorage() = 0;
    virtual void closeStorage() {}
    // Writes of a table cursor; a read-only cursor refuses them. An update writes the changed
    // columns of a record only while it still has the key and, in those columns, the values that
    // were shown; a delete removes it only while it is stored as shown.
    virtual qint64 insertRow(const Row& row) = 0;
    virtual WriteResult updateRow(const Row& row, const QSet<int>& columns, const Row& shown) = 0;
    virtual WriteResult deleteRow(const Row& shown) = 0;
    virtual void checkCanModify() const = 0;
    virtual quint64 storeVersion() const { return 0; }
    // Values a new record starts with (a detail's link).
    virtual void initNewRecord(Row&) {}
    // "Таблица X" or "Запрос": the start of the cursor's own error texts.
    virtual QString describe() const = 0;

    [[noreturn]] void fail(const QString& what) const;
    void notify(DataEvent event, Field* field = nullptr);
    RowReader& reader() const { return *reader_; }
    void settleDetails();
    // Re-reads the rows (a detail's link or a range changed) and makes the first one current; or
    // makes current the first of the rows the reader was just given.
    void reload(bool given = false);
    // The first row is current, shown as read, and no one changed the table since.
    bool atFreshFirst() const;

private:
    void checkActive() const;
    void checkClosedForFields(const QString& name) const;
    bool sameKey(const Row& a, const Row& b) const;
    void refuseConflict(WriteResult result, const QString& consequence);
    // A row shown beside the stored ones: a new record, or an edited one another program deleted.
    bool hasPendingRow() const;
    bool orphaned() const { return state_ == DataSetState::Edit && position_.isPending(); }
    // The state and the position agree: a new record is pending while inserting, and never in browse.
    void checkPosition() const;
    void go(int pos);
    int pendingDisplayRow();
    void beginInsert(bool atEnd);
    void updateRecord();
    // Reads the current record where the position is aimed.
    void loadCurrent();
    void ensureLoaded();
    void locate(qint64 rowid, bool ownChange);
    // Another program changed the table: the rows around the current record are read again.
    void readAgain();
    // The row at a position; the position follows when the rows find their exact places meanwhile.
    // A move's row is read as a move's (RowReader::moveTo).
    Row* rowAt(int& pos, bool moving = false);
    int applyShift();
    Row blankRow() const;
    void calculate(Row& row);
    void bindFields(const TableInfo& table);
    int storedIndexOf(int displayRow);

    std::vector<std::unique_ptr<Field>> fields_;
    std::function<void()> onCalcFields_;
    std::unique_ptr<RowReader> reader_;
    QList<DataSetObserver*> observers_;
    QList<DataSet*> details_;

    DataSetState state_ = DataSetState::Inactive;
    CursorPosition position_;
    Row current_;  // the current record as the position says: read, pending or blank
    Row shown_;    // the record as it was shown when editing began
    bool modified_ = false;
    QSet<int> dirty_;
    int slots_ = 0;
    Row* calcRow_ = nullptr;
    quint64 seenVersion_ = 0;
    int shownAbove_ = 0, shownBelow_ = 0;
};

}  // namespace kit
