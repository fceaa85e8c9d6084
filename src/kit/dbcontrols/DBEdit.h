#pragma once

#include <QLineEdit>
#include <QPointer>

#include "kit/dbcontrols/DataSource.h"

namespace kit {

// A single-line edit bound to one field of a cursor. It shows the field's display text, its edit
// text while it has the focus, takes at most the field's size in characters, starts editing on
// the first change, and writes the text into the field when the clerk leaves it or the record is
// posted. A refused text stays in the edit, selected, with the focus.
class DBEdit : public QLineEdit, public BoundControl {
    Q_OBJECT
public:
    DBEdit(QWidget* parent, DataSource* source, const QString& fieldName);
    ~DBEdit() override;

    Field* field() const;
    bool isModified() const { return modified_; }

    void refresh(DataEvent event, Field* field) override;
    void commit() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void showValue();
    void keepFocusAfterRefusal();

    QPointer<DataSource> source_;
    QString fieldName_;
    bool modified_ = false;
};

}  // namespace kit
