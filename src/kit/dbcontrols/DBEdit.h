#pragma once

#include "kit/dbcontrols/DataSource.h"
#include "kit/dbcontrols/FieldEditor.h"

namespace kit {

// A single-line edit bound to one field of a cursor: a field editor that is always there and
// follows the cursor's current record.
class DBEdit : public FieldEditor, public BoundControl {
    Q_OBJECT
public:
    DBEdit(QWidget* parent, DataSource* source, const QString& fieldName);
    ~DBEdit() override;

    void refresh(DataEvent event, Field* field) override;
    void commit() override { FieldEditor::commit(); }
    std::optional<QString> shownText(const QString& field) const override;

private:
    QPointer<DataSource> source_;
};

}  // namespace kit
