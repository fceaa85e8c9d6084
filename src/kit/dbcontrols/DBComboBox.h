#pragma once

#include <QComboBox>
#include <QPointer>

#include "kit/dbcontrols/DataSource.h"

namespace kit {

// A drop-down list without typing, bound to a text field: choosing an item stores its text
// (starting an edit); a stored text that is not one of the items shows as an empty box.
class DBComboBox : public QComboBox, public BoundControl {
    Q_OBJECT
public:
    DBComboBox(QWidget* parent, DataSource* source, const QString& fieldName, const QStringList& items);
    ~DBComboBox() override;

    void refresh(DataEvent event, Field* field) override;
    void commit() override {}

private:
    Field* field() const;
    void showValue();
    void choose(int index);

    QPointer<DataSource> source_;
    QString fieldName_;
};

}  // namespace kit
