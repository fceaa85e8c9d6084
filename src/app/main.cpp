#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/WindowSet.h"

namespace {

// Until the window toolkit is up, its complaints are not the clerk's business, and its fatal one
// (no display to show windows on) would end the program with an abort: one line and status 1 instead.
void beforeTheToolkit(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg) return;
    std::fputs("tarvelo: нет графического сеанса: программе нужен экран (переменная DISPLAY или WAYLAND_DISPLAY)\n",
               stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const QtMessageHandler usual = qInstallMessageHandler(beforeTheToolkit);
    QApplication app(argc, argv);
    qInstallMessageHandler(usual);
    return app::run(app);
}
