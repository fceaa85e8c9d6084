#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace kit {
class DBComboBox;
class DBEdit;
class DBGrid;
class DataSource;
}  // namespace kit

// What the five editing windows share in their look: a grey window, "MS Sans Serif" 8 pt in blue
// for labels, edits and grids, bold italic button captions in the window's colour.
namespace editing {

void applyLook(QWidget* window);
void lookOfGrid(kit::DBGrid* grid, const QString& accessibleName);

// A caption label with its edit or list; the caption names the control for screen readers.
kit::DBEdit* captionedEdit(QWidget* parent, kit::DataSource* source, const QString& field, const QString& caption,
                           QRect captionRect, QRect editRect);
kit::DBComboBox* captionedList(QWidget* parent, kit::DataSource* source, const QString& field, const QString& caption,
                               const QStringList& items, QRect captionRect, QRect listRect);

QPushButton* commandButton(QWidget* parent, const QString& caption, const QColor& color, QRect geometry,
                           std::function<void()> onClick);
// A heading or notice: bold italic in a larger size and its own colour.
QLabel* notice(QWidget* parent, const QString& text, const QColor& color, QRect geometry, double points = 10);

}  // namespace editing
