/*
 * Installs a message sink whose lambda captures this object, so the recorder must stay where it
 * was made until suspending or destroying it puts an empty sink back.
 */
#include "support/MessageRecorder.h"

MessageRecorder::MessageRecorder(bool answer) : answer(answer) { resume(); }

void MessageRecorder::suspend() { kit::ui::setMessageSink({}); }

void MessageRecorder::resume() {
    kit::ui::setMessageSink([this](const kit::ui::Message& m) {
        messages.append(m);
        return this->answer;
    });
}

MessageRecorder::~MessageRecorder() { kit::ui::setMessageSink({}); }

QStringList MessageRecorder::texts() const {
    QStringList list;
    for (const auto& m : messages) list.append(m.text);
    return list;
}
