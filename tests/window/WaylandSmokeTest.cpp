// The real program on Wayland, under a headless compositor of the test's own (weston's headless
// backend, in a private runtime folder): it starts natively, with no X11 to fall back on, lists the
// photographs named on its command line, runs Resize, and its box opens and closes. The list
// probe plugin watches from inside the program and reports what it saw.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TestSupport.h"

extern char** environ;

namespace kzm::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSocket = "kzm-smoke";

// A weston compositor with the headless backend, listening at runtime/kSocket until destroyed.
class HeadlessCompositor {
public:
    explicit HeadlessCompositor(const fs::path& runtime) : log_(runtime / "weston.log") {
        const std::string socket = std::string("--socket=") + kSocket;
        const std::string logFile = "--log=" + log_.string();
        const char* arguments[] = {"weston",         "--backend=headless-backend.so", socket.c_str(), "--idle-time=0",
                                   "--no-config",    "--width=1280",                  "--height=1024", logFile.c_str(),
                                   nullptr};
        const std::string runtimeVariable = "XDG_RUNTIME_DIR=" + runtime.string();
        std::vector<char*> environment;
        for (char** variable = environ; *variable; ++variable)
            if (std::string_view(*variable).rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                std::string_view(*variable).rfind("WAYLAND_DISPLAY=", 0) != 0)
                environment.push_back(*variable);
        environment.push_back(const_cast<char*>(runtimeVariable.c_str()));
        environment.push_back(nullptr);
        if (::posix_spawnp(&pid_, "weston", nullptr, nullptr, const_cast<char* const*>(arguments), environment.data()) != 0) {
            pid_ = 0;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(runtime / kSocket)) {
                listening_ = true;
                return;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~HeadlessCompositor() {
        if (!pid_) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    bool Listening() const { return listening_; }
    std::string Log() const {
        const auto bytes = fs::exists(log_) ? ReadFileBytes(log_.string()) : std::vector<uint8_t>{};
        return std::string(bytes.begin(), bytes.end());
    }

private:
    fs::path log_;
    pid_t pid_ = 0;
    bool listening_ = false;
};

TEST(WaylandSmoke, TheWindowStartsNativelyListsResizesAndItsBoxOpensAndCloses) {
    if (RunShell("command -v weston > /dev/null") != 0) GTEST_SKIP() << "weston is not installed (scripts/install-deps.sh installs it)";
    TempDir runtime;  // the compositor's socket lives here; Wayland wants it private to the user
    ASSERT_EQ(::chmod(runtime.Path().c_str(), 0700), 0);
    HeadlessCompositor compositor(runtime.Path());
    if (!compositor.Listening()) GTEST_SKIP() << "weston's headless backend did not start here:\n" << compositor.Log();

    TempDir folder;
    fs::create_directories(folder.Path() / "album");
    WriteTestJpeg(folder.File("tall.jpg"), 300, 600);
    WriteTestJpeg(folder.File("album/IMG_1.jpg"), 200, 500);
    int status = -1;
    // No X11 display: the program must run on Wayland or not at all.
    const std::string out =
        RunShellOutput("cd '" + folder.Path().string() + "' && env -u DISPLAY XDG_RUNTIME_DIR='" + runtime.Path().string() +
                           "' WAYLAND_DISPLAY=" + kSocket + " QT_QPA_PLATFORM=wayland QT_PLUGIN_PATH='" + KZM_PROBE_PLUGIN_PATH +
                           "' QT_QPA_GENERIC_PLUGINS=kzmlistprobe KZM_PROBE_RESIZE=1 LSAN_OPTIONS=\"$LSAN_OPTIONS:suppressions=" +
                           KZM_SOURCE_DIR + "/tests/window/WaylandSystemLibraries.supp\" timeout 60 '" + KZM_WINDOW_PROGRAM +
                           "' tall.jpg album 2>&1",
                       &status);
    EXPECT_EQ(status, 0) << out;
    const std::string expected = "listed: " + folder.File("tall.jpg") + "\n" + "listed: " + folder.File("album/IMG_1.jpg") +
                                 "\n" + "shown\nplatform: wayland\nbox: Resizing complete\nnative controls: 0\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out << "\nweston:\n" << compositor.Log();
    EXPECT_TRUE(fs::exists(folder.File("tall_kzm.jpg")));
    EXPECT_TRUE(fs::exists(folder.File("album/IMG_1_kzm.jpg")));
}

}  // namespace
}  // namespace kzm::test
