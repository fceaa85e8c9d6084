#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;

// Small helpers for windows laid out in pixels, with the program's fonts and colours.
namespace kit::ui {

enum FontStyle { Regular = 0, Bold = 1, Italic = 2, BoldItalic = Bold | Italic };

// The program's look. Its fonts: "MS Sans Serif" 8 pt is the default of every window; "Arial" and
// "MS Sans Serif" map to fonts that have Cyrillic, with the same metrics where there is one. Its
// style: the platform's, with edit frames copied from a cache (FrameCache).
void useProgramLook();
QFont pointFont(double points, int style = Regular, const QString& family = QStringLiteral("MS Sans Serif"));
QFont pixelFont(int pixels, int style = Regular, const QString& family = QStringLiteral("MS Sans Serif"));

void setTextColor(QWidget* widget, const QColor& color);
void setBackground(QWidget* widget, const QColor& color);

QLabel* label(QWidget* parent, const QString& text, QRect geometry);
// A button never acts on Enter unless it is made the default; its click runs guarded.
QPushButton* button(QWidget* parent, const QString& caption, QRect geometry, std::function<void()> onClick);
void onClick(QAbstractButton* button, std::function<void()> handler);

// Colours of the platform this program's look comes from.
namespace colors {
inline const QColor gray{128, 128, 128};
inline const QColor navy{0, 0, 128};
inline const QColor red{255, 0, 0};
inline const QColor blue{0, 0, 255};
inline const QColor teal{0, 128, 128};
inline const QColor green{0, 128, 0};
inline const QColor maroon{128, 0, 0};
inline const QColor olive{128, 128, 0};
inline const QColor lime{0, 255, 0};
inline const QColor yellow{255, 255, 0};
inline const QColor fuchsia{255, 0, 255};
inline const QColor buttonFace{212, 208, 200};
inline const QColor activeCaption{10, 36, 106};
inline const QColor windowText{0, 0, 0};
}  // namespace colors

}  // namespace kit::ui
