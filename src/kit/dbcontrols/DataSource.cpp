/*
 * Passes a data set's events on to its bound controls and then to the data-change or update-data
 * hook, so a hook runs after the controls have refreshed or written their texts.
 */
#include "kit/dbcontrols/DataSource.h"

#include "kit/ui/Guard.h"

namespace kit {

DataSource::DataSource(DataSet* dataSet, QObject* parent) : QObject(parent), dataSet_(dataSet) {
    dataSet_->attach(this);
}

DataSource::~DataSource() {
    if (dataSet_) dataSet_->detach(this);
}

QString DataSource::shownText(const QString& field) const {
    for (const BoundControl* control : controls_)
        if (const auto text = control->shownText(field)) return *text;
    return {};
}

bool DataSource::startEdit() {
    if (dataSet_->isEditing()) return true;
    return ui::guarded([this] { dataSet_->edit(); });
}

void DataSource::dataEvent(DataEvent event, Field* field) {
    // The loop walks a copy, so a control bound or unbound during a refresh does not disturb it.
    const QList<BoundControl*> controls = controls_;
    for (BoundControl* c : controls) c->refresh(event, field);
    const bool recordChanged = event != DataEvent::StateChange && event != DataEvent::RowsChange;
    if (recordChanged && onDataChange_) onDataChange_(field);
}

void DataSource::updateRecord() {
    const QList<BoundControl*> controls = controls_;
    // A refused text throws out of here: later controls are not committed and the hook does not
    // run.
    for (BoundControl* c : controls) c->commit();
    if (onUpdateData_) onUpdateData_();
}

}  // namespace kit
