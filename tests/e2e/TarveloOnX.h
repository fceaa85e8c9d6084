#pragma once

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "XInput.h"
#include "XSession.h"
#include "support/TempStore.h"

// The real program on a private X server over a demo office of its own (or one it shares with
// another copy), started from a folder that is not its data directory; with frames, a window
// manager frames its windows as a desktop does.
// A test of a program that works on a data file ends with closeMainWindow, which first checks that
// the program still holds its locks on the file: whatever the test did must not have dropped them,
// or another program's close would take the journal, and the clerk's saves with it. A test that
// ends otherwise fails, so that no path of the program goes unchecked.
class TarveloOnX {
public:
    enum class Frames { None, ByWindowManager };
    explicit TarveloOnX(Frames frames = Frames::None, TempStore::Content office = TempStore::Content::Demo);
    // A copy of the program over an office another copy may share, on an X server of its own.
    explicit TarveloOnX(std::shared_ptr<TempStore> office);
    ~TarveloOnX();

    std::string display() const { return x_.display(); }
    e2e::Process& process() { return *process_; }
    // The main window, once it is shown; none after 20 s.
    std::optional<unsigned long> mainWindow();
    // The window titled `title`, opened from the main menu as a clerk opens it: a click on the
    // first menu, "Поставщик", then the keys; once it is shown, a moment to be placed and painted.
    // None after 20 s.
    std::optional<unsigned long> openFromMenu(e2e::Input& input, const std::vector<unsigned long>& keys,
                                              const std::string& title);
    // For a failure's text: the windows on the screen and what the program said on stderr.
    std::string whatWasSeen();
    // Fails the test unless the program holds its read locks on the data file and the log's index.
    void expectLocksHeld();
    // The end of a test: the locks checked, then the main window closed by its close box; the
    // program's exit status, none when it did not end within 20 s.
    std::optional<int> closeMainWindow();

private:
    void start(Frames frames);
    bool worksOnADataFile() const;

    std::shared_ptr<TempStore> store_;
    QTemporaryDir runtime_;
    QTemporaryDir windowManagerHome_;
    e2e::Xvfb x_;
    std::unique_ptr<e2e::Process> windowManager_;
    std::unique_ptr<e2e::Process> process_;
    bool locksChecked_ = false;
};
