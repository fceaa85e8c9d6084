/*
 * Runs the real program on its own X server and works it from outside, finding windows by title
 * and sending clicks and keys. Both constructors settle which store the program uses, then start
 * it, after the window manager where one is asked for. A test ends by closing the main window,
 * which first checks the program's file locks. The destructor fails a test that left that check
 * out.
 */
#include "TarveloOnX.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <thread>

#include "support/HeldLocks.h"

using namespace std::chrono_literals;

TarveloOnX::TarveloOnX(Frames frames, TempStore::Content office) : store_(std::make_shared<TempStore>(office)) {
    start(frames);
}

TarveloOnX::TarveloOnX(std::shared_ptr<TempStore> office) : store_(std::move(office)) { start(Frames::None); }

// A test that has already failed may have returned early, so the skipped check is not reported on
// top. After this body the members go in reverse order of declaration: the program ends first,
// then the window manager and the X server, and only then the folders they used.
TarveloOnX::~TarveloOnX() {
    if (!locksChecked_ && worksOnADataFile() && !::testing::Test::HasFailure())
        ADD_FAILURE() << "the test ended without checking that the program still holds its locks on the data file "
                         "(end it with closeMainWindow)";
}

void TarveloOnX::start(Frames frames) {
    if (frames == Frames::ByWindowManager) {
        // Its settings and logs go to a folder of its own, never the user's.
        const std::string home = windowManagerHome_.path().toStdString();
        windowManager_ =
            std::make_unique<e2e::Process>("openbox", std::vector<std::string>{"--sm-disable"},
                                           std::map<std::string, std::string>{{"DISPLAY", x_.display()},
                                                                              {"HOME", home},
                                                                              {"XDG_CONFIG_HOME", home + "/config"},
                                                                              {"XDG_CACHE_HOME", home + "/cache"},
                                                                              {"XDG_DATA_HOME", home + "/data"}});
        // The program starts only once the window manager has announced itself, so even its first
        // window gets a frame.
        if (!e2e::waitForWindowManager(x_.display(), 20s))
            throw std::runtime_error("the window manager did not start: " + windowManager_->stderrText());
    }
    process_ = std::make_unique<e2e::Process>(
        TARVELO_BIN, std::vector<std::string>{},
        std::map<std::string, std::string>{{"DISPLAY", x_.display()},
                                           {"QT_QPA_PLATFORM", "xcb"},
                                           {"XDG_RUNTIME_DIR", runtime_.path().toStdString()},
                                           {"TARVELO_ENGINE_CONFIG", store_->configPath().toStdString()}},
        QDir::tempPath().toStdString());
}

std::optional<unsigned long> TarveloOnX::mainWindow() { return e2e::findWindow(x_.display(), "Главное меню", 20s); }

std::optional<unsigned long> TarveloOnX::openFromMenu(e2e::Input& input, const std::vector<unsigned long>& keys,
                                                      const std::string& title) {
    // This wait and the one for the title each last up to 20 s, so a failing call can take about
    // 40 s.
    const auto main = mainWindow();
    if (!main) return std::nullopt;
    const auto [left, top] = input.origin(*main);
    input.click(left + 25, top + 10);
    for (unsigned long key : keys) input.key(key);
    const auto window = e2e::findWindow(x_.display(), title, 20s);
    if (window) std::this_thread::sleep_for(500ms);
    return window;
}

// An office on a server, or start-up refused for want of a file, leaves no data file to hold.
bool TarveloOnX::worksOnADataFile() const {
    return store_->location() == store_->dir() && QFileInfo::exists(store_->dataFile());
}

void TarveloOnX::expectLocksHeld() {
    locksChecked_ = true;
    if (!worksOnADataFile()) return;
    const QString missing = missingEngineLocks(process_->pid(), store_->dataFile());
    EXPECT_TRUE(missing.isEmpty()) << "the program lost its locks on the data file:\n" << missing.toStdString();
}

std::optional<int> TarveloOnX::closeMainWindow() {
    // The locks are checked while the program still runs, since the system drops a process's file
    // locks when it exits.
    expectLocksHeld();
    const auto main = mainWindow();
    // No status therefore also means that no main window was found; the exit is not waited for
    // then.
    if (!main) return std::nullopt;
    e2e::closeWindow(x_.display(), *main);
    return process_->waitExit(std::chrono::seconds(20));
}

std::string TarveloOnX::whatWasSeen() {
    return "windows seen: " + ::testing::PrintToString(e2e::windowTitles(x_.display())) + "\n" + process_->stderrText();
}
