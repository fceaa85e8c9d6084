#pragma once

#include <QTemporaryDir>
#include <optional>
#include <string>

#include "XSession.h"
#include "support/TempStore.h"

// The real program on a private X server over a demo office of its own, started from a folder
// that is not its data directory.
class TarveloOnX {
public:
    TarveloOnX();

    std::string display() const { return x_.display(); }
    e2e::Process& process() { return process_; }
    // The main window, once it is shown; none after 20 s.
    std::optional<unsigned long> mainWindow();
    // For a failure's text: the windows on the screen and what the program said on stderr.
    std::string whatWasSeen();

private:
    TempStore store_;
    QTemporaryDir runtime_;
    e2e::Xvfb x_;
    e2e::Process process_;
};
