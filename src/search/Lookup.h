#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

namespace kit {
class DataSet;
}
namespace kit::ui {
class SpinEdit;
}

// What the three lookup windows share: a grey window, the number entry with its prompt, value
// texts that show their captions until a search fills them, the search and the reset.
namespace search {

void applyLook(QWidget* window);
kit::ui::SpinEdit* numberEntry(QWidget* parent, const QString& prompt, QRect promptRect, QRect entryRect);
QLabel* valueText(QWidget* parent, const QString& caption, const QColor& color, int style, QRect geometry);

// Fills value text i with result field i of the first record whose key field equals the number.
// Without such a record a message says so, the number written straight after its text, and the
// value texts keep what they showed.
void findByNumber(kit::DataSet& cursor, const QString& keyField, int number, const QStringList& resultFields,
                  const QList<QLabel*>& valueTexts, const QString& notFound);

// The entry back to 0, then every value text back to its caption.
void resetLookup(kit::ui::SpinEdit* entry, const QList<QLabel*>& valueTexts, const QStringList& captions);

}  // namespace search
