#include "app/WindowSet.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <functional>
#include <vector>

#include "app/ChooseOffice.h"
#include "app/Utabout.h"
#include "app/Utmain.h"
#include "charts/Udiagtpost2.h"
#include "charts/Utdiagpost.h"
#include "charts/Utdiagtovar.h"
#include "data/Store.h"
#include "data/dmpostU.h"
#include "editing/Utnakl.h"
#include "editing/Utpok.h"
#include "editing/Utpost.h"
#include "editing/Utsklad.h"
#include "editing/Uttovar.h"
#include "kit/store/Aliases.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Guard.h"
#include "kit/ui/LiveWindows.h"
#include "kit/ui/Messages.h"
#include "kit/ui/WaitingForServer.h"
#include "reports/Utprintpok.h"
#include "reports/Utprintpost.h"
#include "reports/Utprintpost2.h"
#include "reports/Utprintsklad.h"
#include "reports/Utprinttovar.h"
#include "search/Utpoisk1.h"
#include "search/Utpoisk2.h"
#include "search/Utpoisk3.h"
#include "search/Utzappost.h"
#include "search/Utzaptovar.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

const QString kChooseAnOffice =
    u"Выберите офис или создайте новый: команда «tarvelo --choose-office» или пункт «Выбрать офис…» "
    u"значка программы в меню."_s;

// The alias is not defined, or names a folder that is not there or holds no data file.
bool leadsToNoOffice() {
    try {
        const auto location = kit::aliases::location(data::kAlias);
        if (!location) return true;
        return !data::isServerAddress(*location) && !QFileInfo(QDir(*location).filePath(data::kDatabaseFile)).isFile();
    } catch (const kit::DatabaseError&) {
        return false;  // the configuration itself is what the message is about
    }
}

// One entry of the window set: its program-wide reference, set as soon as the object exists so
// that later constructors can reach it, and cleared when it is destroyed.
struct Entry {
    std::function<void()> create;
    std::function<void()> destroy;
};

template <typename T>
Entry entry(T*& reference) {
    return {[&reference] { reference = new T(); },
            [&reference] {
                delete reference;
                reference = nullptr;
            }};
}

// The creation order; the set is destroyed in reverse.
const std::vector<Entry>& windowSet() {
    static const std::vector<Entry> set = {
        entry(Fmmain),      entry(Fmpoisk2),     entry(Fmzaptovar), entry(Fmdiagtovar),  entry(Fmzappost),
        entry(fmprintpost), entry(Fmtovar),      entry(Fmpost),     entry(Fmsklad),      entry(Fmnakl),
        entry(Fmpok),       entry(DM),           entry(Fmpoisk1),   entry(Fmprintpost2), entry(fmprinttovar),
        entry(Fmdiagsklad), entry(Fmprintsklad), entry(Fmpoisk3),   entry(Fmprintpok),   entry(AboutBox),
        entry(Fmdiagpost),
    };
    return set;
}

}  // namespace

void createWindowSet() {
    for (const Entry& e : windowSet()) e.create();
}

void destroyWindowSet() {
    const std::vector<Entry>& set = windowSet();
    for (auto e = set.rbegin(); e != set.rend(); ++e) e->destroy();
    kit::Database::closeAll();
}

int run(QApplication& app, StartUp startUp) {
    // The title bars show the captions as they are; the desktop knows the program by its desktop
    // file, and the message boxes by its name.
    QApplication::setApplicationName(u"Tarvelo"_s);
    QGuiApplication::setDesktopFileName(u"org.tarvelo.Tarvelo"_s);
    data::useStore();
    kit::formats::useSystemLocale();
    kit::ui::useProgramLook();
    kit::ui::watchServerWaits();
    kit::ui::followOthersCommits();
    if (startUp == StartUp::ChoosingTheOffice && !chooseOffice()) return 0;
    try {
        createWindowSet();
    } catch (...) {
        QString text = kit::ui::currentErrorText();
        destroyWindowSet();
        if (leadsToNoOffice()) text += u"\n\n"_s + kChooseAnOffice;
        kit::ui::showError(text);
        return 1;
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Fmmain->move(screen.center() - Fmmain->rect().center());
    Fmmain->show();
    const int status = app.exec();
    destroyWindowSet();
    return status;
}

}  // namespace app
