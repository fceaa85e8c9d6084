#pragma once

#include <QString>
#include <functional>

// Every message box of the program goes through here, so that tests can record them.
namespace kit::ui {

enum class MessageKind {
    Message,   // a fixed text with one OK button
    Error,     // the general error box: an error's own text with one OK button
    Question,  // a yes/no question
};

struct Message {
    MessageKind kind;
    QString text;
};

void showMessage(const QString& text);
void showError(const QString& text);
// True when the answer is yes.
bool confirm(const QString& question);

// Replaces the boxes: each message goes to the sink instead, which answers questions.
// An empty sink brings the real boxes back.
using MessageSink = std::function<bool(const Message&)>;
void setMessageSink(MessageSink sink);

}  // namespace kit::ui
