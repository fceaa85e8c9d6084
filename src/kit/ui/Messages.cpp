/*
 * Sends messages, errors and questions through one function, which either hands them to an
 * installed sink or shows a modal box and waits for the answer. The sink is shared by the whole
 * process and stays until replaced.
 */
#include "kit/ui/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace kit::ui {

namespace {

MessageSink& sink() {
    static MessageSink s;
    return s;
}

bool show(MessageKind kind, const QString& text) {
    // The sink's result is returned as the answer, though only confirm passes it on.
    if (sink()) return sink()({kind, text});
    QMessageBox box(kind == MessageKind::Error      ? QMessageBox::Critical
                    : kind == MessageKind::Question ? QMessageBox::Question
                                                    : QMessageBox::NoIcon,
                    QGuiApplication::applicationName(), text, QMessageBox::NoButton, QApplication::activeWindow());
    if (kind == MessageKind::Question) {
        QPushButton* yes = box.addButton(u"Да"_s, QMessageBox::YesRole);
        box.addButton(u"Нет"_s, QMessageBox::NoRole);
        box.exec();
        // Closing the box without pressing the yes button counts as no.
        return box.clickedButton() == yes;
    }
    box.addButton(u"OK"_s, QMessageBox::AcceptRole);
    box.exec();
    return true;
}

}  // namespace

void showMessage(const QString& text) { show(MessageKind::Message, text); }

void showError(const QString& text) { show(MessageKind::Error, text); }

bool confirm(const QString& question) { return show(MessageKind::Question, question); }

void setMessageSink(MessageSink s) { sink() = std::move(s); }

}  // namespace kit::ui
