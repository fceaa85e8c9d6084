#pragma once

#include <QDialog>

class QButtonGroup;
class QLineEdit;

namespace app {

// "Выбрать офис": where the office's data is, chosen by the clerk when the alias leads nowhere.
// An existing data folder, a new empty office or the demo office made in a folder, or a database
// on the office's server by its address; the choice is checked (the folder opened or made, the
// server reached) and then the alias is pointed at it, as `tarvelo-db alias` does, every other
// byte of the configuration kept. Not one of the window set: it runs before it, when asked.
class ChooseOfficeDialog : public QDialog {
    Q_OBJECT
public:
    enum Choice { ExistingFolder, NewOffice, DemoOffice, Server };

    explicit ChooseOfficeDialog(QWidget* parent = nullptr);

    void accept() override;

private:
    void browse();

    QButtonGroup* choices_;
    QLineEdit* place_;
};

// Shows the dialog; true once the alias names an office the program can open.
bool chooseOffice();

}  // namespace app
