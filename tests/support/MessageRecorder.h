#pragma once

#include <QList>
#include <QStringList>

#include "kit/ui/Messages.h"

// Takes the place of the program's message boxes while it lives: records every message and
// answers questions with the given answer.
class MessageRecorder {
public:
    explicit MessageRecorder(bool answer = true);
    ~MessageRecorder();

    QList<kit::ui::Message> messages;
    bool answer;

    QStringList texts() const;
    void clear() { messages.clear(); }
    // Real message boxes show while suspended.
    void suspend();
    void resume();
};
