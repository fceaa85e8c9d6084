#include "app/WindowSet.h"

#include <QApplication>
#include <QScreen>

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
#include "kit/store/Database.h"
#include "kit/store/Formats.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Guard.h"
#include "kit/ui/Messages.h"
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

// Each reference is set as soon as its object exists, so later constructors can reach it.
template <typename T>
void create(T*& reference) {
    reference = new T();
}

template <typename T>
void destroy(T*& reference) {
    delete reference;
    reference = nullptr;
}

}  // namespace

void createWindowSet() {
    create(Fmmain);
    create(Fmpoisk2);
    create(Fmzaptovar);
    create(Fmdiagtovar);
    create(Fmzappost);
    create(fmprintpost);
    create(Fmtovar);
    create(Fmpost);
    create(Fmsklad);
    create(Fmnakl);
    create(Fmpok);
    create(DM);
    create(Fmpoisk1);
    create(Fmprintpost2);
    create(fmprinttovar);
    create(Fmdiagsklad);
    create(Fmprintsklad);
    create(Fmpoisk3);
    create(Fmprintpok);
    create(AboutBox);
    create(Fmdiagpost);
}

void destroyWindowSet() {
    destroy(Fmdiagpost);
    destroy(AboutBox);
    destroy(Fmprintpok);
    destroy(Fmpoisk3);
    destroy(Fmprintsklad);
    destroy(Fmdiagsklad);
    destroy(fmprinttovar);
    destroy(Fmprintpost2);
    destroy(Fmpoisk1);
    destroy(DM);
    destroy(Fmpok);
    destroy(Fmnakl);
    destroy(Fmsklad);
    destroy(Fmpost);
    destroy(Fmtovar);
    destroy(fmprintpost);
    destroy(Fmzappost);
    destroy(Fmdiagtovar);
    destroy(Fmzaptovar);
    destroy(Fmpoisk2);
    destroy(Fmmain);
    kit::Database::closeAll();
}

int run(QApplication& app) {
    QApplication::setApplicationDisplayName(u"Tarvelo"_s);
    data::useStore();
    kit::formats::useSystemLocale();
    kit::ui::useProgramFonts();
    try {
        createWindowSet();
    } catch (...) {
        const QString text = kit::ui::currentErrorText();
        destroyWindowSet();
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
