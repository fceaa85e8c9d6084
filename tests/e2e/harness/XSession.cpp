/*
 * Starts a private X server and child programs, and inspects or drives windows through short-lived
 * Xlib connections. Xvfb and Process both fill a SpawnRequest, start it with spawn() and reap it
 * with waitFor(), while the child's stderr collects in an unlinked file that can be quoted in
 * error texts. The window functions work through Connection, whose handlers turn protocol errors
 * into a per-thread slot and a lost server into a flag. Because a broken connection makes Xlib
 * calls return empty results, ensureAlive() has to run before such a result is believed.
 */
#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string errnoText(int err) { return std::strerror(err); }

// ---------------------------------------------------------------- processes

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& env,
                                           const std::vector<std::string>& unsetEnv) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        // Splits at the first '=', so a value may itself contain one: "A=b=c" gives name "A" and
        // value "b=c".
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Removal comes before the overrides, so a name given in both unsetEnv and env ends up set.
    for (const auto& name : unsetEnv) vars.erase(name);
    for (const auto& [name, value] : env) vars[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
    return out;
}

// execvp is not async-signal-safe, so the lookup happens before fork().
std::string resolveProgram(const std::string& program, const std::vector<std::string>& envp) {
    // A name with a slash skips the search; if it does not exist, execve() in the child reports
    // that.
    if (program.find('/') != std::string::npos) return program;
    // Stays in use when the child's environment has no PATH.
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    for (const auto& entry : envp)
        if (entry.rfind("PATH=", 0) == 0) path = entry.substr(5);
    size_t start = 0;
    // The <= also examines an empty last entry: "/a:" has size 3 and gives "/a", then start is 3
    // and the entry is "", which stands for the current directory.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat st {};
        // The regular-file test is needed because directories usually pass X_OK as well.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    throw std::runtime_error("program not found in PATH: " + program);
}

// A file rather than a pipe, so a child that writes a lot never waits for a reader. The descriptor
// is close-on-exec; the child gets its own copy through dup2() in spawn().
int makeCaptureFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "e2e-stderr-XXXXXX").string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot create a temporary file: " + errnoText(errno));
    ::unlink(pattern.c_str());  // the descriptors keep it alive, nothing is left behind
    return fd;
}

std::string readWholeFile(int fd) {
    std::string out;
    char buf[8192];
    off_t offset = 0;
    for (;;) {
        // pread() keeps its own offset. The child writes through the same open file description,
        // so read() or lseek() here would move the position at which its next output lands.
        ssize_t n = ::pread(fd, buf, sizeof buf, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        offset += n;
    }
    return out;
}

// The descriptors stay the caller's: spawn() duplicates or keeps them in the child but closes none
// of them in the parent.
struct SpawnRequest {
    std::string program;
    std::vector<std::string> args;  // without argv[0]
    std::vector<std::string> envp;
    std::string workDir;
    int stdoutFd = -1;          // -1: inherit
    int stderrFd = -1;          // -1: inherit
    int keepFd = -1;            // survives exec (Xvfb's -displayfd)
    int deathSignal = SIGKILL;  // sent when the spawning thread dies
};

// Travels through the report pipe as raw bytes. Both ends are the same program image, so the
// layout agrees, and it is small enough for the write to be atomic.
struct ChildFailure {
    int stage;  // 0: chdir, 1: exec
    int err;
};

void writeFailure(int fd, int stage) {
    // errno is saved before write() can change it, so nothing may come between the failed call and
    // this function.
    ChildFailure f{stage, errno};
    ssize_t ignored = ::write(fd, &f, sizeof f);
    (void)ignored;
}

// Returns a pid only after execve() has succeeded. The write end of the report pipe is
// close-on-exec: a successful exec closes it and the parent reads end of file, while a failed
// chdir or exec sends a ChildFailure first. Everything that allocates memory is prepared before
// fork(), since another thread might hold the heap lock at that moment and the child would wait
// for it forever.
pid_t spawn(const SpawnRequest& req) {
    const std::string path = resolveProgram(req.program, req.envp);
    std::vector<std::string> argStore;
    argStore.push_back(req.program);
    argStore.insert(argStore.end(), req.args.begin(), req.args.end());
    std::vector<char*> argv;
    // Pointers are taken once argStore is complete; a later push_back could move the strings and
    // leave them dangling.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = req.envp;
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe2: " + errnoText(errno));
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        throw std::runtime_error("fork: " + errnoText(err));
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::prctl(PR_SET_PDEATHSIG, req.deathSignal);
        // If the parent died between fork() and prctl(), the death signal would never come. A
        // changed parent pid reveals that.
        if (::getppid() != parent) ::_exit(127);
        // A blocked signal mask and ignored signals survive exec. Without this reset the program
        // could inherit a blocked SIGTERM and not react to it.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGTERM, SIGINT, SIGPIPE, SIGHUP, SIGCHLD}) ::signal(sig, SIG_DFL);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) ::dup2(devnull, 0);
        // The copies made by dup2() are not close-on-exec, so they survive while the original
        // descriptors close.
        if (req.stdoutFd >= 0) ::dup2(req.stdoutFd, 1);
        if (req.stderrFd >= 0) ::dup2(req.stderrFd, 2);
        // Clears close-on-exec and leaves the number unchanged, because that number is already
        // written into the program's arguments.
        if (req.keepFd >= 0) ::fcntl(req.keepFd, F_SETFD, 0);
        if (!req.workDir.empty() && ::chdir(req.workDir.c_str()) != 0) {
            writeFailure(report[1], 0);
            ::_exit(127);
        }
        ::execve(path.c_str(), argv.data(), envp.data());
        writeFailure(report[1], 1);
        ::_exit(127);
    }
    ::close(report[1]);
    // The parent's write end has to be closed before this read, or end of file would never arrive
    // after a successful exec.
    ChildFailure failure{};
    ssize_t n;
    do {
        n = ::read(report[0], &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // A full record means the child is about to exit, so the blocking waitpid() is short and
    // leaves no zombie.
    if (n == static_cast<ssize_t>(sizeof failure)) {
        int status;
        ::waitpid(pid, &status, 0);
        if (failure.stage == 0)
            throw std::runtime_error("cannot change to directory " + req.workDir + ": " + errnoText(failure.err));
        throw std::runtime_error("cannot execute " + path + ": " + errnoText(failure.err));
    }
    return pid;
}

int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention: SIGKILL is 9, so a killed child gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Reaps pid if it ends within timeout.
std::optional<int> waitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        // Asked before the deadline is checked, so a timeout of 0 still notices a child that has
        // already ended.
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return decodeStatus(status);
        if (r < 0 && errno != EINTR) return -1;  // not our child any more; treat as gone
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

// Keeps the end, where the cause of a failure usually stands. With max 2000, a text of 2500 bytes
// becomes "..." plus its last 2000. It counts bytes, so a multi-byte character may be cut.
std::string tail(const std::string& text, size_t max = 2000) {
    return text.size() <= max ? text : "..." + text.substr(text.size() - max);
}

// ---------------------------------------------------------------- Xlib

// One error slot per connection; Xlib calls the handler on the thread that
// issued the request, and every connection here lives on one thread.
thread_local std::map<Display*, int> tlLastError;

// A later error overwrites an earlier one until takeError() collects it. Returning lets the
// program go on, where Xlib's default handler would exit.
int recordError(Display* d, XErrorEvent* e) {
    tlLastError[d] = e->error_code;
    return 0;
}

// Replaces the default message on stderr. Xlib then calls the connection's own exit handler, which
// is markBroken().
int quietIoError(Display*) { return 0; }

void markBroken(Display*, void* flag) { *static_cast<bool*>(flag) = true; }

void installHandlers() {
    static std::once_flag once;
    // These handlers apply to the whole process, so one installation serves the connections of all
    // threads. XInitThreads() comes first, ahead of any other Xlib call made here.
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(recordError);
        XSetIOErrorHandler(quietIoError);
    });
}

// Owns one Display and knows whether it is still usable. It can be neither copied nor moved,
// because Xlib holds the address of broken_.
class Connection {
public:
    // nullptr connection if the display cannot be opened.
    static std::unique_ptr<Connection> tryOpen(const std::string& name) {
        installHandlers();
        Display* d = XOpenDisplay(name.c_str());
        if (!d) return nullptr;
        return std::unique_ptr<Connection>(new Connection(name, d));
    }
    static std::unique_ptr<Connection> open(const std::string& name) {
        auto c = tryOpen(name);
        if (!c) throw std::runtime_error("cannot open X display " + name);
        return c;
    }
    ~Connection() {
        // The slot is keyed by pointer, and a later connection may get the same address; an error
        // left behind would look like its own.
        tlLastError.erase(d_);
        XCloseDisplay(d_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* get() const { return d_; }
    // Without this check a dead server would make every later call fail silently.
    void ensureAlive() const {
        // Reads a flag and does not contact the server. A loss shows up when Xlib next uses the
        // connection, so call this after a request that waits for a reply.
        if (broken_) throw std::runtime_error("lost the connection to X display " + name_);
    }
    // Reading also clears the slot; 0 means no error. Errors arrive asynchronously, so an XSync()
    // has to come before this for a request that has no reply.
    int takeError() {
        auto it = tlLastError.find(d_);
        int code = it == tlLastError.end() ? 0 : it->second;
        tlLastError.erase(d_);
        return code;
    }
    // False creates a missing atom, so a live server gives a usable value even if no client has
    // used the name before.
    Atom atom(const char* name) const { return XInternAtom(d_, name, False); }

private:
    Connection(std::string name, Display* d) : name_(std::move(name)), d_(d) {
        // The default exit handler would call exit() when the server goes away.
        XSetIOErrorExitHandler(d_, markBroken, &broken_);
    }
    std::string name_;
    Display* d_;
    bool broken_ = false;
};

std::string latin1ToUtf8(const unsigned char* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Values from 0x80 up take two bytes: 0xE9 (é) gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
            // 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Returns nullopt when the property is absent or has another type, which lets callers fall back to
// wmName().
std::optional<std::string> netWmName(const Connection& c, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so 1L << 16 reads up to 256 KiB. On a type mismatch Xlib
    // still succeeds but returns no content, hence the check of type below.
    int rc = XGetWindowProperty(c.get(), w, c.atom("_NET_WM_NAME"), 0, 1L << 16, False, c.atom("UTF8_STRING"), &type,
                                &format, &count, &after, &data);
    std::optional<std::string> out;
    if (rc == Success && data && type == c.atom("UTF8_STRING") && format == 8)
        out = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return out;
}

std::optional<std::string> wmName(const Connection& c, Window w) {
    XTextProperty prop{};
    if (!XGetWMName(c.get(), w, &prop) || !prop.value) return std::nullopt;
    std::optional<std::string> out;
    // Decoded by hand so the result does not depend on the test's locale.
    if (prop.format == 8 && prop.encoding == c.atom("UTF8_STRING")) {
        out = std::string(reinterpret_cast<const char*>(prop.value), prop.nitems);
    } else if (prop.format == 8 && prop.encoding == XA_STRING) {
        out = latin1ToUtf8(prop.value, prop.nitems);
    } else {
        char** list = nullptr;
        int n = 0;
        // Other encodings, such as COMPOUND_TEXT, are left to Xlib. A negative result is a
        // failure; a positive one counts characters it could not convert, and the text is still
        // used.
        if (Xutf8TextPropertyToTextList(c.get(), &prop, &list, &n) >= Success && list) {
            std::string joined;
            for (int i = 0; i < n; ++i) joined += list[i];
            out = joined;
            XFreeStringList(list);
        }
    }
    XFree(prop.value);
    return out;
}

// Visits viewable windows below parent, depth first. Unviewable subtrees are
// skipped: nothing inside them can be viewable.
template <class Visit>
bool walkViewable(const Connection& c, Window parent, Visit&& visit) {
    // Returns true as soon as visit does, which ends the walk at every level. A window is visited
    // before its children, so an outer match wins over an inner one.
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    // Also fails when parent has vanished meanwhile; that counts as nothing below it.
    if (!XQueryTree(c.get(), parent, &root, &up, &children, &n)) return false;
    // Copied and freed before the recursion, so the early return cannot leak the array.
    std::vector<Window> list(children, children + n);
    if (children) XFree(children);
    for (Window w : list) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(c.get(), w, &a) || a.map_state != IsViewable)
            continue;  // also a window destroyed since XQueryTree
        if (visit(w) || walkViewable(c, w, visit)) return true;
    }
    return false;
}

std::string hexWindow(unsigned long w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", w);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- Xvfb

Xvfb::Xvfb(const std::string& executable) {
    // The server reports its display number through this pipe. fds[1] is kept open across exec,
    // while fds[0] closes in the child.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2: " + errnoText(errno));
    int errFd = -1;
    int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The destructor does not run when a constructor throws, so the descriptors are closed by hand
    // on this path.
    try {
        errFd = makeCaptureFile();
        SpawnRequest req;
        req.program = executable;
        // -noreset: the server would otherwise regenerate each time its last
        // client disconnects, e.g. between two of our short-lived connections.
        req.args = {
            "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-dpi", "96", "-nolisten", "tcp",
            "-noreset"};
        req.envp = mergedEnvironment({}, {});
        req.stdoutFd = nullFd;
        req.stderrFd = errFd;
        req.keepFd = fds[1];
        req.deathSignal = SIGTERM;  // lets it remove its socket and lock file
        pid_ = spawn(req);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        if (errFd >= 0) ::close(errFd);
        if (nullFd >= 0) ::close(nullFd);
        throw;
    }
    ::close(fds[1]);
    if (nullFd >= 0) ::close(nullFd);

    // Xvfb writes "N\n" once it accepts connections.
    std::string got;
    std::string problem;
    const auto deadline = Clock::now() + 10s;
    for (;;) {
        // The remaining time is computed anew each round, so interrupted or partial reads do not
        // extend the 10 s.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) {
            problem = "Xvfb did not report a display within 10 s";
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;  // timeout is handled at the top
        char buf[64];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Our copy of the write end is closed above, so read() returns 0 once the server is gone
        // and a failed start does not wait out the deadline.
        if (n <= 0) {
            problem = "Xvfb exited before it reported a display";
            break;
        }
        got.append(buf, static_cast<size_t>(n));
        // The number may arrive in pieces: "1" and then "2\n" is display 12, so the newline has to
        // be seen before parsing.
        if (got.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    if (problem.empty()) {
        try {
            size_t used = 0;
            // stoi() stops at the newline: "12\n" gives 12 and the display ":12". Without leading
            // digits it throws, which becomes a problem text.
            int number = std::stoi(got, &used);
            display_ = ":" + std::to_string(number);
        } catch (const std::exception&) {
            problem = "Xvfb reported an unreadable display number: " + got;
        }
    }
    if (!problem.empty()) {
        ::kill(pid_, SIGKILL);
        // Reaped here, as no destructor will do it. A server that had already exited keeps its own
        // status, while one killed here gives 137.
        auto status = waitFor(pid_, 5s);
        // Read after the wait, so that the server's last messages are included.
        std::string log = readWholeFile(errFd);
        ::close(errFd);
        pid_ = -1;
        std::string text = problem;
        if (status) text += " (exit status " + std::to_string(*status) + ")";
        if (!log.empty()) text += "; its output:\n" + tail(log);
        throw std::runtime_error(text);
    }
    ::close(errFd);
}

Xvfb::~Xvfb() {
    // kill() with pid -1 would signal every process we are permitted to signal, so an unset pid_
    // must stop here.
    if (pid_ <= 0) return;
    // SIGTERM lets Xvfb remove its lock file and socket.
    ::kill(pid_, SIGTERM);
    // Allows 5 s for an orderly exit before SIGKILL; with the second wait the destructor may take
    // about 10 s.
    if (!waitFor(pid_, 5s)) {
        ::kill(pid_, SIGKILL);
        waitFor(pid_, 5s);
    }
}

// ---------------------------------------------------------------- Process

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const std::string& workDir,
                 const std::vector<std::string>& unsetEnv) {
    stderrFd_ = makeCaptureFile();
    SpawnRequest req;
    req.program = program;
    req.args = args;
    req.envp = mergedEnvironment(env, unsetEnv);
    req.workDir = workDir;
    req.stderrFd = stderrFd_;
    // spawn() throws for a missing program or directory, and ~Process() does not run for an
    // unfinished object, so the file is closed here.
    try {
        pid_ = spawn(req);
    } catch (...) {
        ::close(stderrFd_);
        throw;
    }
}

Process::~Process() {
    kill();
    if (stderrFd_ >= 0) ::close(stderrFd_);
}

std::optional<int> Process::waitExit(std::chrono::milliseconds timeout) {
    // The status is kept because a child can be reaped just once; asking the kernel again would
    // find no such child.
    if (!status_) status_ = waitFor(pid_, timeout);
    return status_;
}

// This also reaps a child that has ended and stores its status, which is why it is not const.
bool Process::running() { return !waitExit(0ms).has_value(); }

void Process::kill() {
    // Once reaped, the pid may belong to an unrelated process, so it must not be signalled any
    // more.
    if (status_ || pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    status_ = waitFor(pid_, 10s);
}

std::string Process::stderrText() const { return readWholeFile(stderrFd_); }

// ---------------------------------------------------------------- windows

std::optional<unsigned long> findWindow(const std::string& display, const std::string& utf8Title,
                                        std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::unique_ptr<Connection> c;
    for (;;) {
        // Once open, the connection is reused for the following rounds.
        if (!c) c = Connection::tryOpen(display);  // the server may still be starting
        if (c) {
            std::optional<unsigned long> found;
            walkViewable(*c, DefaultRootWindow(c->get()), [&](Window w) {
                // A missing title is nullopt and never equals the wanted text, not even an empty
                // one. Either property may match, even if the two differ.
                if (netWmName(*c, w) == utf8Title || wmName(*c, w) == utf8Title) found = w;
                return found.has_value();
            });
            // A lost server looks like an empty window tree, so it must be ruled out before "not
            // found" is believed.
            c->ensureAlive();
            if (found) return found;
        }
        // Checked after the search, so a timeout of 0 still makes one full pass; waitGone() relies
        // on that.
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(50ms);
    }
    // Never having reached the server is an error, unlike a window that did not appear.
    if (!c) throw std::runtime_error("cannot open X display " + display);
    return std::nullopt;
}

bool waitGone(const std::string& display, const std::string& utf8Title, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // An unreachable display throws from here, so a dead server is not mistaken for a closed
        // window.
        if (!findWindow(display, utf8Title, 0ms)) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
}

std::vector<std::string> windowTitles(const std::string& display) {
    auto c = Connection::open(display);
    std::vector<std::string> titles;
    walkViewable(*c, DefaultRootWindow(c->get()), [&](Window w) {
        auto title = netWmName(*c, w);
        if (!title) title = wmName(*c, w);
        if (title && !title->empty()) titles.push_back(*title);
        // Never stops the walk, so every titled viewable window is collected.
        return false;
    });
    c->ensureAlive();
    return titles;
}

std::optional<std::string> windowTitle(const std::string& display, unsigned long window) {
    auto c = Connection::open(display);
    auto title = netWmName(*c, window);
    if (!title) title = wmName(*c, window);
    c->ensureAlive();
    return title;
}

bool waitForWindowManager(const std::string& display, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Opened once and without retries: the server must already be running, as only the window
    // manager is waited for.
    auto c = Connection::open(display);
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(c->get(), DefaultRootWindow(c->get()), c->atom("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data);
        if (data) XFree(data);
        c->ensureAlive();
        // Without the property type stays None and count 0, so the poll goes on.
        if (type == XA_WINDOW && count == 1) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

void closeWindow(const std::string& display, unsigned long window) {
    auto c = Connection::open(display);
    Display* d = c->get();
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a)) {
        // Tells a lost server apart from a missing window, since the call above fails for both.
        c->ensureAlive();
        throw std::runtime_error("closeWindow: no window " + hexWindow(window));
    }
    const Atom protocols = c->atom("WM_PROTOCOLS");
    const Atom deleteWindow = c->atom("WM_DELETE_WINDOW");
    Atom* list = nullptr;
    int n = 0;
    bool supported = false;
    if (XGetWMProtocols(d, window, &list, &n) && list) {
        // A client that does not list WM_DELETE_WINDOW would ignore the message, and the test
        // would wait for nothing.
        supported = std::find(list, list + n, deleteWindow) != list + n;
        XFree(list);
    }
    if (!supported)
        throw std::runtime_error("closeWindow: window " + hexWindow(window) + " does not accept WM_DELETE_WINDOW");

    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = protocols;
    // Format 32 means the data is read as longs: the protocol atom first, then the timestamp.
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(deleteWindow);
    ev.xclient.data.l[1] = CurrentTime;
    // Drops errors of earlier requests, so the one taken below belongs to the sending.
    c->takeError();
    // Empty event mask: delivered to the client that created the window.
    XSendEvent(d, window, False, NoEventMask, &ev);
    // XSendEvent() has no reply. This round trip brings in any error it caused, but does not wait
    // for the client to close the window.
    XSync(d, False);
    c->ensureAlive();
    if (int code = c->takeError()) {
        char text[256] = {};
        XGetErrorText(d, code, text, sizeof text);
        throw std::runtime_error("closeWindow: X error " + std::string(text));
    }
}

void screenshot(const std::string& display, const std::string& pngPath) {
    // The display is passed as an argument, so the test's own DISPLAY does not matter. ImageMagick
    // picks the format by the file suffix, so pngPath should end in .png.
    Process import("import", {"-display", display, "-window", "root", pngPath});
    auto status = import.waitExit(30s);
    if (!status) {
        import.kill();
        throw std::runtime_error("screenshot: import did not finish within 30 s");
    }
    if (*status != 0)
        throw std::runtime_error("screenshot: import exited with status " + std::to_string(*status) + ": " +
                                 tail(import.stderrText()));
}

void clearClipboard(const std::string& display) {
    auto c = Connection::open(display);
    Display* d = c->get();
    // Owned by a window of ours for a moment: the selection goes with the window.
    const Window ours = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, c->atom("CLIPBOARD"), ours, CurrentTime);
    XDestroyWindow(d, ours);
    // Waits until the server has handled the requests, so the selection has no owner when this
    // returns.
    XSync(d, False);
    c->ensureAlive();
}

std::optional<std::string> clipboardText(const std::string& display, std::chrono::milliseconds timeout) {
    auto c = Connection::open(display);
    Display* d = c->get();
    const Atom clipboard = c->atom("CLIPBOARD");
    // One deadline covers both waits: time spent until an owner appears is missing from the time
    // it has to answer.
    const auto deadline = Clock::now() + timeout;
    while (XGetSelectionOwner(d, clipboard) == None) {
        c->ensureAlive();
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
    // The owner writes the text into a property of a window of ours and says so.
    const Window ours = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = c->atom("UTF8_STRING"), property = c->atom("E2E_CLIPBOARD");
    XConvertSelection(d, clipboard, utf8, property, ours, CurrentTime);
    XFlush(d);
    std::optional<std::string> text;
    XEvent ev{};
    for (;;) {
        c->ensureAlive();
        // Checks without blocking, because waiting inside Xlib for an owner that never answers
        // would ignore the deadline.
        if (XCheckTypedWindowEvent(d, ours, SelectionNotify, &ev)) break;
        if (Clock::now() >= deadline) {
            XDestroyWindow(d, ours);
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    // None means the owner could not supply UTF-8; the result is then nullopt.
    if (ev.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads up to 1 << 20 units of 32 bits, which is 4 MiB, and deletes the property
        // afterwards. A transfer in pieces has the type INCR instead of UTF8_STRING and gives
        // nullopt.
        if (XGetWindowProperty(d, ours, property, 0, 1L << 20, True, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            type == utf8 && format == 8)
            text = std::string(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
    }
    XDestroyWindow(d, ours);
    c->ensureAlive();
    return text;
}

std::optional<std::pair<int, int>> windowSize(const std::string& display, unsigned long window) {
    auto c = Connection::open(display);
    XWindowAttributes a{};
    // The size leaves out the window's border. The call fails for a missing window and for a lost
    // server alike, so ensureAlive() comes before the result is used.
    bool ok = XGetWindowAttributes(c->get(), window, &a);
    c->ensureAlive();
    if (!ok) return std::nullopt;
    return std::pair{a.width, a.height};
}

}  // namespace e2e
