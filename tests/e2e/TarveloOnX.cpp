#include "TarveloOnX.h"

#include <gtest/gtest.h>

#include <QDir>
#include <chrono>

using namespace std::chrono_literals;

TarveloOnX::TarveloOnX()
    : process_(TARVELO_BIN, {},
               {{"DISPLAY", x_.display()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"XDG_RUNTIME_DIR", runtime_.path().toStdString()},
                {"TARVELO_ENGINE_CONFIG", store_.configPath().toStdString()}},
               QDir::tempPath().toStdString()) {}

std::optional<unsigned long> TarveloOnX::mainWindow() { return e2e::findWindow(x_.display(), "Главное меню", 20s); }

std::string TarveloOnX::whatWasSeen() {
    return "windows seen: " + ::testing::PrintToString(e2e::windowTitles(x_.display())) + "\n" + process_.stderrText();
}
