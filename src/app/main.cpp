#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/WindowSet.h"

namespace {

const char* const kUsage =
    "Использование: tarvelo [--choose-office]\n"
    "Программа офиса оптовой фирмы: поставщики, товары, склад, накладные и покупатели.\n"
    "Таблицы она находит по псевдониму TARVELO в файле настройки (его задаёт tarvelo-db alias).\n"
    "  --choose-office  сначала выбрать офис: открыть каталог с данными, создать новый или\n"
    "                   демонстрационный офис, указать адрес базы данных на сервере\n"
    "  --help           эта справка\n"
    "  --version        версия программы\n"
    "Служебная программа: tarvelo-db --help.\n";

// Until the window toolkit is up, its complaints are not the clerk's business, and its fatal one
// (no display to show windows on) would end the program with an abort: one line and status 1
// instead, with the platform's own first complaint, which says what was wrong with the display.
char firstComplaint[512];

void beforeTheToolkit(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        // The platform's own words; others (a runtime folder, say) are not about the display.
        const bool platform = context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0;
        if (platform && !firstComplaint[0])
            std::snprintf(firstComplaint, sizeof firstComplaint, "%s", message.toLocal8Bit().constData());
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool none = (!display || !*display) && (!wayland || !*wayland);
    const QByteArray reason =
        firstComplaint[0] ? QByteArray(firstComplaint) : message.section(u'\n', 0, 0).toLocal8Bit();
    if (none)
        std::fprintf(stderr,
                     "tarvelo: нет графического сеанса: программе нужен экран (переменная DISPLAY или "
                     "WAYLAND_DISPLAY); Qt: %s\n",
                     reason.trimmed().constData());
    else
        std::fprintf(stderr, "tarvelo: экран недоступен; Qt: %s\n", reason.trimmed().constData());
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the toolkit, so that they need no display.
    bool chooseOffice = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::puts("tarvelo " TARVELO_VERSION);
            return 0;
        }
        if (!std::strcmp(argv[i], "--choose-office")) chooseOffice = true;
    }
    const QtMessageHandler usual = qInstallMessageHandler(beforeTheToolkit);
    QApplication app(argc, argv);
    qInstallMessageHandler(usual);
    return app::run(app, chooseOffice ? app::StartUp::ChoosingTheOffice : app::StartUp::OnTheAlias);
}
