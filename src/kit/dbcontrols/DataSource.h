#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "kit/store/DataSet.h"

namespace kit {

// A control that shows one field or all rows of a cursor through a DataSource.
class BoundControl {
public:
    virtual ~BoundControl() = default;
    // Shows the cursor's current values again after an event.
    virtual void refresh(DataEvent event, Field* field) = 0;
    // Writes text the clerk changed into its field; throws when the field refuses it.
    virtual void commit() = 0;
    // The text the control shows of a field, as the clerk sees it; none when it does not show it.
    virtual std::optional<QString> shownText(const QString&) const { return std::nullopt; }
};

// The binding between a cursor and its controls. It raises data-change after the current record
// moves or changes and update-data after its controls have written their texts into the record.
class DataSource : public QObject, public DataSetObserver {
    Q_OBJECT
public:
    DataSource(DataSet* dataSet, QObject* parent);
    ~DataSource() override;

    DataSet* dataSet() const { return dataSet_; }
    void setOnDataChange(std::function<void(Field*)> hook) { onDataChange_ = std::move(hook); }
    void setOnUpdateData(std::function<void()> hook) { onUpdateData_ = std::move(hook); }

    void addControl(BoundControl* control) { controls_.append(control); }
    void removeControl(BoundControl* control) { controls_.removeAll(control); }
    // The text a bound control shows of a field (a rule reads what the clerk sees); empty when no
    // control shows it.
    QString shownText(const QString& field) const;

    // The first change in a bound control starts editing; false (with the error shown) when the
    // cursor refuses it, and the change is then not made.
    bool startEdit();

    void dataEvent(DataEvent event, Field* field) override;
    void updateRecord() override;

private:
    QPointer<DataSet> dataSet_;
    QList<BoundControl*> controls_;
    std::function<void(Field*)> onDataChange_;
    std::function<void()> onUpdateData_;
};

}  // namespace kit
