#pragma once

#include <QMainWindow>
#include <memory>

#include "kit/report/Page.h"

class QAction;
class QActionGroup;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class QTimer;

namespace kit::report {

class Pages;
class PageView;

// The preview window, "Print Preview": one page at a time at a chosen scale, paging, printer
// set-up, printing, saving and loading pages. It is not modal: the window that started it
// stays usable. Its commands work once it has pages.
class Preview : public QMainWindow {
    Q_OBJECT
public:
    // The printer's settings belong to the report and outlive the preview.
    Preview(QWidget* opener, QPrinter& printer);
    ~Preview() override;

    // While the pages are being prepared: the status bar shows how far, as a percentage.
    void showProgress(int percent);
    // The pages to show, from the first; the commands are enabled from now on.
    void setPages(std::unique_ptr<Pages> pages);
    Pages* pages() const { return pages_.get(); }

    int currentPage() const { return current_; }  // 0-based
    void showPage(int n);
    QString statusText() const;

    // The commands, also reached by their buttons and keys.
    void zoomToFit();
    void zoomToWidth();
    void zoom100();
    void printerSetup();
    // False when printing was cancelled or refused.
    bool print();
    void saveTo(const QString& path);
    // Shows the pages of a report file; the pages stay as they were when it is refused, or when
    // the preview is closed while it is read.
    void loadFrom(const QString& path);

    QAction* action(const QString& hint) const;
    QPushButton* closeButton() const { return closeButton_; }

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QAction* command(const QString& hint, const QString& glyph, std::function<void()> handler);
    void updateState();
    void saveReport();
    void loadReport();

    QPrinter& printer_;
    std::unique_ptr<Pages> pages_;
    int current_ = 0;
    PageView* view_;
    QScrollArea* scroll_;
    QLabel* status_;
    QActionGroup* zoom_;
    QList<QAction*> commands_;
    QPushButton* closeButton_;
    QTimer* ahead_;
    bool loading_ = false;
};

}  // namespace kit::report
