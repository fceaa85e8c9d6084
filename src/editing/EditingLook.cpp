/*
 * Gives editing windows a common look of colours, fonts and captioned fields, built from the
 * shared controls. The helpers that create a widget hang it on the given parent, which then owns
 * it, and return it for further set-up.
 */
#include "editing/EditingLook.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "kit/dbcontrols/DBComboBox.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/ui/Controls.h"

using namespace kit::ui;

namespace editing {

void applyLook(QWidget* window) {
    setBackground(window, colors::gray);
    // Children without a font of their own take this one; commandButton and notice set theirs and
    // keep it.
    window->setFont(pointFont(8));
    setTextColor(window, colors::blue);
}

void lookOfGrid(kit::DBGrid* grid, const QString& accessibleName) {
    grid->setAccessibleName(accessibleName);
    setTextColor(grid, colors::blue);
    // The header is a widget of its own, so it is coloured separately.
    setTextColor(grid->horizontalHeader(), colors::blue);
}

kit::DBEdit* captionedEdit(QWidget* parent, kit::DataSource* source, const QString& field, const QString& caption,
                           QRect captionRect, QRect editRect) {
    auto* edit = new kit::DBEdit(parent, source, field);
    edit->setGeometry(editRect);
    // The buddy link lets a shortcut letter in the caption move the focus to the edit, so the edit
    // has to exist before the link is made.
    label(parent, caption, captionRect)->setBuddy(edit);
    return edit;
}

kit::DBComboBox* captionedList(QWidget* parent, kit::DataSource* source, const QString& field, const QString& caption,
                               const QStringList& items, QRect captionRect, QRect listRect) {
    auto* list = new kit::DBComboBox(parent, source, field, items);
    list->setGeometry(listRect);
    label(parent, caption, captionRect)->setBuddy(list);
    return list;
}

QPushButton* commandButton(QWidget* parent, const QString& caption, const QColor& color, QRect geometry,
                           std::function<void()> onClick) {
    QPushButton* b = button(parent, caption, geometry, std::move(onClick));
    b->setFont(pointFont(8, BoldItalic));
    setTextColor(b, color);
    return b;
}

// The size is a double, so fractional point sizes can be given.
QLabel* notice(QWidget* parent, const QString& text, const QColor& color, QRect geometry, double points) {
    QLabel* l = label(parent, text, geometry);
    l->setFont(pointFont(points, BoldItalic));
    setTextColor(l, color);
    return l;
}

}  // namespace editing
