// Helpers for end-to-end tests: a private Xvfb server, child processes and
// plain Xlib access to the windows they show.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A private X server on a display number Xvfb picks itself (-displayfd).
// The server gets SIGTERM if the thread that created this object dies
// (PDEATHSIG), so a killed test run leaves neither server nor socket behind.
class Xvfb {
public:
    // Throws std::runtime_error if the server is not ready within ~10 s.
    explicit Xvfb(const std::string& executable = "Xvfb");
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    std::string display() const { return display_; }  // ":N"
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A child program. stdin is /dev/null, stdout is inherited, stderr goes to an
// unlinked temporary file readable at any time through stderrText(). The
// child gets SIGKILL if the thread that created this object dies.
class Process {
public:
    // env overrides or adds variables of the current environment; unsetEnv
    // removes them (e.g. QT_QPA_PLATFORM, WAYLAND_DISPLAY). A program without
    // '/' is looked up in the PATH of the resulting environment. Throws
    // std::runtime_error if the program cannot be executed.
    Process(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env = {}, const std::string& workDir = {},
            const std::vector<std::string>& unsetEnv = {});
    ~Process();  // kills a child that is still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Exit status (0..255), or 128 + signal number if a signal ended it;
    // nullopt if still running after timeout. Repeatable after the exit.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    bool running();
    void kill();  // SIGKILL and reap; no-op once it has exited
    pid_t pid() const { return pid_; }
    std::string stderrText() const;

private:
    pid_t pid_ = -1;
    int stderrFd_ = -1;
    std::optional<int> status_;
};

// Every function below opens its own connection to the display, so none
// keeps state between calls. Protocol errors (e.g. a window that vanished)
// are recorded, not fatal; a lost server throws std::runtime_error instead of
// ending the test process.

// Polls for a viewable window whose _NET_WM_NAME (UTF-8) or WM_NAME equals
// utf8Title, searching all children of the root and beneath them.
std::optional<unsigned long> findWindow(const std::string& display, const std::string& utf8Title,
                                        std::chrono::milliseconds timeout);

// Polls until no viewable window is titled utf8Title; false if one still is after the timeout.
bool waitGone(const std::string& display, const std::string& utf8Title, std::chrono::milliseconds timeout);

// Titles of viewable windows (the ones findWindow can see), for failure texts.
std::vector<std::string> windowTitles(const std::string& display);

// The title a window manager shows: _NET_WM_NAME, or WM_NAME without it; nullopt without either.
std::optional<std::string> windowTitle(const std::string& display, unsigned long window);

// Polls until a window manager has announced itself on the root window (_NET_SUPPORTING_WM_CHECK).
bool waitForWindowManager(const std::string& display, std::chrono::milliseconds timeout);

// Sends WM_PROTOCOLS/WM_DELETE_WINDOW like a window manager's close box.
// Throws if the window is gone or does not take part in that protocol.
void closeWindow(const std::string& display, unsigned long window);

// Screenshot of the whole screen through ImageMagick `import`; throws on failure.
void screenshot(const std::string& display, const std::string& pngPath);

// Leaves the CLIPBOARD without an owner, so that the next text on it is known to be new.
void clearClipboard(const std::string& display);

// The text on the CLIPBOARD as its owner hands it over in UTF-8, once somebody owns it; nullopt when
// nobody does or the owner does not answer within the timeout.
std::optional<std::string> clipboardText(const std::string& display, std::chrono::milliseconds timeout);

// Width and height, or nullopt if there is no such window.
std::optional<std::pair<int, int>> windowSize(const std::string& display, unsigned long window);

}  // namespace e2e
