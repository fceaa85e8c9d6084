#pragma once

#include <QLineEdit>
#include <QPointer>

#include "kit/dbcontrols/DataSource.h"

namespace kit {

class CharacterLimit;

// The editor of one field of a cursor's current record, the same in a bound edit and in a grid
// cell. It shows the field's display text, and its edit text while it has the focus; takes at most
// the field's size in characters as the store counts them, never half a character, though a longer
// stored text is still shown whole; starts editing the record on the first change and puts the
// clerk's text back after it; writes the text into the field when the clerk leaves it or the record
// is posted; keeps a refused text, selected, with the focus; and takes back the typed text on Esc.
// Esc with nothing typed is left to the editor's parent (a grid cancels the record).
class FieldEditor : public QLineEdit {
    Q_OBJECT
public:
    // In a cell the editor shows the edit text from the start: it lives only while being edited.
    enum class Place { Edit, Cell };
    FieldEditor(QWidget* parent, DataSource* source, const QString& fieldName, Place place);

    Field* field() const;
    const QString& fieldName() const { return fieldName_; }
    // The clerk changed the text since the editor last showed its field.
    bool isChanged() const { return changed_; }

    // Shows the field's value; a text the clerk changed is kept unless forced.
    void showValue(bool force);
    // Writes a changed text into the field; throws when the field refuses it.
    void commit();
    // The clerk leaves the editor: the changed text is committed, a refusal shown in its box; false
    // when refused, the editor then keeps its text and takes the focus back.
    bool leave();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void keepFocusAfterRefusal();
    void fitLimit();

    QPointer<DataSource> source_;
    QString fieldName_;
    Place place_;
    CharacterLimit* limit_;
    bool changed_ = false;
};

}  // namespace kit
