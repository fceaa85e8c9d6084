// Checks the harness against a real Xvfb, real processes and a real Qt window.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "XSession.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Cyrillic does not fit into Latin-1, so a match shows that titles pass through as UTF-8.
const std::string kTitle = "Главное меню";

// The brackets keep an empty list visible in a failure text: "[]", against "[a | b]" for two
// titles.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : " | ") + s;
    return "[" + out + "]";
}

// Kept when E2E_ARTIFACT_DIR is set, so a picture can be looked at afterwards.
class ArtifactDir {
public:
    ArtifactDir() {
        // A variable that is set but empty counts as not set.
        if (const char* keep = std::getenv("E2E_ARTIFACT_DIR"); keep && *keep) {
            path_ = keep;
            fs::create_directories(path_);
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "e2e-selftest-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        // Set for the directory created here alone, so one named by the user is never deleted.
        remove_ = true;
    }
    ~ArtifactDir() {
        // The overload with an error code does not throw, which a destructor must not do.
        std::error_code ignored;
        if (remove_) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool remove_ = false;
};

std::map<std::string, std::string> guiEnv(const e2e::Xvfb& x) {
    // DISPLAY points the child at the private server, and xcb makes Qt use X11 whatever the
    // desktop session is.
    return {{"DISPLAY", x.display()}, {"QT_QPA_PLATFORM", "xcb"}};
}

const std::vector<std::string> kNoWayland = {"WAYLAND_DISPLAY"};

struct PngHeader {
    bool signatureOk = false;
    unsigned width = 0, height = 0;
};

// A PNG starts with 8 signature bytes, then a 4-byte length, "IHDR" at 12, the width at 16 and the
// height at 20. A file shorter than these 24 bytes leaves signatureOk false and both sizes 0.
PngHeader readPngHeader(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(24, '\0');
    in.read(head.data(), 24);
    PngHeader h;
    if (in.gcount() != 24) return h;
    h.signatureOk = head.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && head.compare(12, 4, "IHDR") == 0;
    auto be32 = [&](size_t at) {
        unsigned v = 0;
        // Big-endian: 00 00 05 00 gives 0x500 = 1280. The cast keeps bytes from 0x80 up from being
        // sign-extended.
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(head[at + i]);
        return v;
    };
    h.width = be32(16);
    h.height = be32(20);
    return h;
}

TEST(Harness, ProbeWindowIsFoundPhotographedAndClosedLikeByTheCloseBox) {
    e2e::Xvfb x;
    ASSERT_EQ(x.display().rfind(':', 0), 0u) << x.display();
    e2e::Process probe(PROBE_WINDOW_PATH, {kTitle}, guiEnv(x), {}, kNoWayland);

    auto window = e2e::findWindow(x.display(), kTitle, 10s);
    // The titles and the probe's stderr go into the message, because a missing window alone does
    // not tell why.
    ASSERT_TRUE(window) << "visible: " << joined(e2e::windowTitles(x.display())) << "\nprobe stderr:\n"
                        << probe.stderrText();
    EXPECT_NE(joined(e2e::windowTitles(x.display())).find(kTitle), std::string::npos);

    auto size = e2e::windowSize(x.display(), *window);
    ASSERT_TRUE(size);
    EXPECT_GT(size->first, 0);
    EXPECT_GT(size->second, 0);

    ArtifactDir dir;
    const fs::path png = dir.path() / "probe-window.png";
    e2e::screenshot(x.display(), png.string());
    ASSERT_TRUE(fs::exists(png));
    EXPECT_GT(fs::file_size(png), 0u);
    PngHeader header = readPngHeader(png);
    EXPECT_TRUE(header.signatureOk);
    // The size of the screen that Xvfb's constructor asks for, which shows that the root window
    // was captured and not just the probe.
    EXPECT_EQ(header.width, 1280u);
    EXPECT_EQ(header.height, 1024u);

    e2e::closeWindow(x.display(), *window);
    // A timeout gives nullopt, which does not equal 0, so this checks both that the probe ended
    // and that it ended well.
    EXPECT_EQ(probe.waitExit(10s), 0) << probe.stderrText();

    // Once the client is gone its window must be gone too.
    EXPECT_FALSE(e2e::windowSize(x.display(), *window));
    EXPECT_THROW(e2e::closeWindow(x.display(), *window), std::runtime_error);
}

TEST(Harness, TitleMatchIsExactSoNearMissesAreNotFound) {
    e2e::Xvfb x;
    e2e::Process probe(PROBE_WINDOW_PATH, {kTitle}, guiEnv(x), {}, kNoWayland);
    ASSERT_TRUE(e2e::findWindow(x.display(), kTitle, 10s)) << probe.stderrText();

    // In turn a prefix, a trailing space, another case, a suffix and an unrelated title.
    for (const char* missing : {"Главное", "Главное меню ", "главное меню", "Главное меню (2)", "Справочники"}) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(e2e::findWindow(x.display(), missing, 300ms)) << missing;
        // Far above the 300 ms asked for, so a slow machine passes while an ignored timeout does
        // not.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << missing;
    }
    // Rules out that the titles were missed simply because the probe had ended.
    EXPECT_TRUE(probe.running());
}

TEST(Harness, XvfbStopsWithItsOwnerAndReportsAFailedStart) {
    pid_t server = -1;
    {
        e2e::Xvfb x;
        // Copied, since the object is gone when the pid is checked.
        server = x.pid();
        EXPECT_NO_THROW(e2e::windowTitles(x.display()));
    }
    // Not probed through the display: a parallel run may take the number over.
    EXPECT_EQ(::kill(server, 0), -1);
    // Also shows that the server was reaped: a zombie would still accept signal 0.
    EXPECT_EQ(errno, ESRCH);

    auto start = std::chrono::steady_clock::now();
    try {
        // Exits without writing a display number, so the constructor sees end of file and not the
        // 10 s timeout. The text and the time limit below tell the two apart.
        e2e::Xvfb broken("/bin/false");
        ADD_FAILURE() << "a server that exits at once must not be reported as started";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("exited"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(Harness, LosingTheServerThrowsInsteadOfEndingTheTestProcess) {
    e2e::Xvfb x;
    // Xlib's default reaction to a vanished server is exit(1).
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        ::kill(x.pid(), SIGTERM);
    });
    // The server goes away while findWindow() is polling, and ensureAlive() turns that into the
    // exception.
    EXPECT_THROW(e2e::findWindow(x.display(), kTitle, 10s), std::runtime_error);
    // EXPECT_THROW carries on after a failure, so the join is always reached; destroying a
    // joinable thread would end the process.
    stopper.join();
}

struct ProcessCase {
    const char* name;
    std::string script;
    std::map<std::string, std::string> env;
    std::vector<std::string> unsetEnv;
    std::string workDir;
    int status;
    std::string stderrText;
};

// Makes gtest print the name of a failing case instead of the bytes of the struct.
void PrintTo(const ProcessCase& c, std::ostream* os) { *os << c.name; }

class ProcessCases : public testing::TestWithParam<ProcessCase> {};

TEST_P(ProcessCases, StatusAndStderr) {
    const ProcessCase& c = GetParam();
    e2e::Process p("sh", {"-c", c.script}, c.env, c.workDir, c.unsetEnv);
    // Waiting first matters: until the child has ended, stderrText() may return part of the
    // output.
    EXPECT_EQ(p.waitExit(10s), c.status);
    EXPECT_EQ(p.stderrText(), c.stderrText);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores. In "unset", ${HOME-none} gives "none" for a missing variable but not for an empty
// one, so it proves the removal.
INSTANTIATE_TEST_SUITE_P(
    Harness, ProcessCases,
    testing::Values(ProcessCase{"exit_status", "printf oops >&2; exit 7", {}, {}, {}, 7, "oops"},
                    ProcessCase{
                        "override", "printf %s \"$HOME\" >&2", {{"HOME", "/nowhere/дом"}}, {}, {}, 0, "/nowhere/дом"},
                    ProcessCase{"add", "printf %s \"$E2E_NEW\" >&2", {{"E2E_NEW", "a b"}}, {}, {}, 0, "a b"},
                    ProcessCase{"unset", "printf %s \"${HOME-none}\" >&2", {}, {"HOME"}, {}, 0, "none"},
                    ProcessCase{"work_dir", "printf %s \"$(pwd -P)\" >&2", {}, {}, "/", 0, "/"},
                    ProcessCase{"signal", "kill -KILL $$", {}, {}, {}, 128 + 9, ""}),
    [](const testing::TestParamInfo<ProcessCase>& info) { return std::string(info.param.name); });

TEST(Harness, LargeStderrDoesNotBlockTheChild) {
    // Far beyond a pipe buffer: a pipe nobody drains would hang the child.
    e2e::Process p("sh", {"-c", "head -c 1000000 /dev/zero | tr '\\0' x >&2"});
    ASSERT_EQ(p.waitExit(20s), 0);
    // Comparing the whole text also covers reading in blocks: 1000000 bytes take 123 reads of at
    // most 8192.
    EXPECT_EQ(p.stderrText(), std::string(1000000, 'x'));
}

TEST(Harness, WaitTimesOutOnARunningChildAndKillEndsIt) {
    e2e::Process p("sleep", {"30"});
    EXPECT_EQ(p.waitExit(200ms), std::nullopt);
    EXPECT_TRUE(p.running());
    auto start = std::chrono::steady_clock::now();
    p.kill();
    // kill() has already reaped the child, so a timeout of 0 returns the stored status, 137.
    EXPECT_EQ(p.waitExit(0ms), 128 + 9);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(Harness, StartFailuresThrow) {
    // Three different ways to fail: execve() in the child, the PATH search before fork(), and
    // chdir() in the child.
    EXPECT_THROW(e2e::Process("/nonexistent/program", {}), std::runtime_error);
    EXPECT_THROW(e2e::Process("e2e-no-such-program-in-path", {}), std::runtime_error);
    EXPECT_THROW(e2e::Process("sh", {"-c", "true"}, {}, "/nonexistent/dir"), std::runtime_error);
}

TEST(Harness, ProbeWithoutTitleExitsWithUsage) {
    e2e::Process probe(PROBE_WINDOW_PATH, {});
    // 3 is a status of the probe's own, and the word in its stderr shows that it got as far as
    // checking its arguments.
    EXPECT_EQ(probe.waitExit(10s), 3);
    EXPECT_NE(probe.stderrText().find("usage"), std::string::npos) << probe.stderrText();
}

}  // namespace
