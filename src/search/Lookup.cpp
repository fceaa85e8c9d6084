/*
 * Builds and runs the parts common to the number lookup windows. A window makes its entry and
 * value texts here once, then passes them back for each search or reset. Nothing is kept between
 * calls, so the caller owns the order that ties fields, texts and captions together.
 */
#include "search/Lookup.h"

#include <QLabel>

#include "kit/store/DataSet.h"
#include "kit/store/Formats.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Messages.h"
#include "kit/ui/SpinEdit.h"

using namespace kit::ui;

namespace search {

void applyLook(QWidget* window) {
    setBackground(window, colors::gray);
    window->setFont(pointFont(8));
}

SpinEdit* numberEntry(QWidget* parent, const QString& prompt, QRect promptRect, QRect entryRect) {
    auto* entry = new SpinEdit(parent);
    entry->setGeometry(entryRect);
    // The buddy link lets Qt's accessibility support name the entry by its prompt.
    label(parent, prompt, promptRect)->setBuddy(entry);
    return entry;
}

QLabel* valueText(QWidget* parent, const QString& caption, const QColor& color, int style, QRect geometry) {
    QLabel* text = label(parent, caption, geometry);
    text->setTextFormat(Qt::PlainText);  // a stored "<b>" is text, not markup
    text->setFont(pointFont(8, style));
    setTextColor(text, color);
    return text;
}

void findByNumber(kit::DataSet& cursor, const QString& keyField, int number, const QStringList& resultFields,
                  const QList<QLabel*>& valueTexts, const QString& notFound) {
    const auto values = cursor.lookup(keyField, number, resultFields);
    if (!values) {
        showMessage(notFound + QString::number(number));
        return;
    }
    for (int i = 0; i < valueTexts.size(); ++i) valueTexts[i]->setText(kit::formats::valueText(values->value(i)));
}

void resetLookup(SpinEdit* entry, const QList<QLabel*>& valueTexts, const QStringList& captions) {
    entry->setValue(0);
    // Captions are indexed by text position, so there must be at least as many captions as texts.
    for (int i = 0; i < valueTexts.size(); ++i) valueTexts[i]->setText(captions[i]);
}

}  // namespace search
