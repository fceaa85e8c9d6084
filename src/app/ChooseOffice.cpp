/*
 * Asks where the office's data is kept and points the program's alias there. The constructor ties
 * four numbered choices to one text field that takes either a folder or a server address. accept()
 * checks that the choice and the text agree, creates or opens the office, and moves the alias
 * last, so an error thrown on the way leaves the alias as it was.
 */
#include "app/ChooseOffice.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/ui/FileDialogs.h"
#include "kit/ui/Guard.h"
#include "kit/ui/Messages.h"

using namespace Qt::StringLiterals;

namespace app {

ChooseOfficeDialog::ChooseOfficeDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"Выбрать офис"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Где хранятся данные офиса?"_s, this));
    choices_ = new QButtonGroup(this);
    const QString texts[] = {u"Открыть каталог с данными офиса"_s, u"Создать новый пустой офис в каталоге"_s,
                             u"Создать демонстрационный офис в каталоге"_s,
                             u"Офис на сервере PostgreSQL (адрес postgresql://пользователь@сервер/база)"_s};
    // The button's id is its index in texts, and other code compares that id with the enumerators,
    // so the two orders must stay the same.
    for (int i = 0; i < 4; ++i) {
        auto* choice = new QRadioButton(texts[i], this);
        choices_->addButton(choice, i);
        layout->addWidget(choice);
    }
    choices_->button(ExistingFolder)->setChecked(true);

    auto* label = new QLabel(u"Каталог или адрес сервера:"_s, this);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    place_ = new QLineEdit(this);
    place_->setMinimumWidth(420);
    label->setBuddy(place_);
    auto* browse = new QPushButton(u"Обзор…"_s, this);
    // Push buttons in a QDialog take Enter while focused; with this off, Enter goes to the default
    // button instead.
    browse->setAutoDefault(false);
    row->addWidget(place_);
    row->addWidget(browse);
    layout->addLayout(row);
    connect(browse, &QPushButton::clicked, this, &ChooseOfficeDialog::browse);
    // The signal comes both for the button switched off and for the one switched on, so the lambda
    // asks the group for the current choice instead of using the signal's arguments.
    connect(choices_, &QButtonGroup::idToggled, browse,
            [this, browse] { browse->setEnabled(choices_->checkedId() != Server); });

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(u"Выбрать"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChooseOfficeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChooseOfficeDialog::reject);
}

void ChooseOfficeDialog::browse() {
    const QString folder = kit::ui::folderToOpen(this, u"Каталог офиса"_s, place_->text());
    // An empty answer leaves the typed text alone.
    if (!folder.isEmpty()) place_->setText(folder);
}

// The office is made or reached first, so that the alias only ever names one the program opens.
void ChooseOfficeDialog::accept() {
    const int choice = choices_->checkedId();
    const QString place = place_->text().trimmed();
    const bool done = kit::ui::guarded([&] {
        if (place.isEmpty()) throw kit::DatabaseError(u"Укажите каталог или адрес сервера."_s);
        const bool server = data::isServerAddress(place);
        if (server != (choice == Server))
            throw kit::DatabaseError(server ? u"Адрес сервера выбирают пунктом «Офис на сервере»."_s
                                            : u"Адрес сервера начинается с postgresql://"_s);
        // The path is made absolute so that the alias does not depend on the directory the program
        // is started from.
        QString location = server ? place : QDir(place).absolutePath();
        if (choice == NewOffice || choice == DemoOffice) {
            // mkpath also succeeds when the folder already exists.
            if (!QDir().mkpath(location)) throw kit::DatabaseError(u"Не удалось создать каталог %1"_s.arg(location));
            data::createDatabase(location, choice == DemoOffice);
        } else {
            kit::Database::open(location, kit::OpenMode::Existing);
        }
        data::pointAlias(data::kAlias, location);
    });
    // The dialog closes only when the guard reports success; otherwise it stays open with the
    // choice and text as they were.
    if (done) QDialog::accept();
}

// True means that accept() ran to its end and the alias now names the chosen office; cancelling or
// closing the dialog gives false.
bool chooseOffice() {
    ChooseOfficeDialog dialog;
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace app
