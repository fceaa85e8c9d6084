#pragma once

#include <QMainWindow>

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

// The main window: a greeting, the table chooser with a help text per table, and the main menu.
// Closing it ends the program.
class TFmmain : public QMainWindow {
    Q_OBJECT
public:
    TFmmain();

    QGroupBox* RadioGroup1;
    QButtonGroup* RadioGroup1Items;
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QPlainTextEdit* Memo3;
    QPlainTextEdit* Memo4;
    QPlainTextEdit* Memo5;
    QPushButton* Button1;  // "OK"
    QPushButton* Button2;  // "Close"

    void FormCreate();
    void RadioGroup1Click();
    void Button1Click();
    void Button2Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    QList<QPlainTextEdit*> helpTexts() const { return {Memo1, Memo2, Memo3, Memo4, Memo5}; }
};

extern TFmmain* Fmmain;
