#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "kit/report/Layout.h"

class QPrinter;

namespace kit {

class DataSet;

namespace report {
class Preview;
}

// A report component: a fixed design over one cursor that is started, not opened. Each start
// reads the cursor's rows as of that moment, on a connection of its own, and shows them in a
// preview; the printer settings chosen there stay with the report for the rest of the run.
class Report : public QObject {
    Q_OBJECT
public:
    Report(QObject* parent, DataSet* dataSet);
    ~Report() override;

    report::Layout& layout() { return layout_; }
    report::Band& title() { return layout_.title; }
    report::Band& columnHeader() { return layout_.columnHeader; }
    report::Band& detail() { return layout_.detail; }
    DataSet* dataSet() const { return dataSet_; }
    // The report's caption, its title band's first label: the name of its print jobs and the title
    // of a PDF printed from it.
    QString caption() const;

    // Processes pending events, shows the preview maximised as "Print Preview" and prepares its
    // first page and the page count there, then returns when the preview closes: by its own
    // commands, when the window that started it closes, or when the program is asked to end.
    // A start while this report's preview is open brings that preview to the front.
    void start();

    // The open preview, if any.
    report::Preview* preview() const;
    QPrinter& printer();

private:
    DataSet* dataSet_;
    report::Layout layout_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<report::Preview> preview_;
};

}  // namespace kit
