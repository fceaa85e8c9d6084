#pragma once

#include <QObject>

namespace kit {

// A report component: a fixed layout over one cursor that is started, not opened.
class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject* parent) : QObject(parent) {}

    // Renders the pages into a preview and returns when the clerk closes it.
    void start();
};

}  // namespace kit
