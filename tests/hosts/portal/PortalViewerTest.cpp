// The window viewer on a Wayland desktop that captures through the portal:
// it mirrors what the portal's stream shows, rebuilds when the stream ends,
// and ends with a clear message and exit code 0 when the portal refuses.
// Run by portal-stack.sh: --no-portal (the test plays the portal on the
// session bus) and --refuse (the real portal, refusing).
#include "TestVideoSource.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "FakePortal.h"
#include "StackCommand.h"

extern char** environ;

namespace {

using platform::portal::PortalStream;
using portal_test::FakePortal;
using portal_test::FakePortalScript;
using portal_test::SourceFrame;
using portal_test::TestVideoSource;

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// WindowViewer as a child, forced onto the portal path, its standard error in a file.
class Viewer {
public:
    Viewer() {
        const std::string bin = std::getenv("SKYRIFT_STACK_BIN") ? std::getenv("SKYRIFT_STACK_BIN") : ".";
        const std::string program = bin + "/WindowViewer";
        errors_ = bin + "/viewer-errors.txt";
        std::vector<std::string> environment{"SKYRIFT_HOST=portal"};
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "SKYRIFT_HOST=", 13) != 0) environment.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Viewer() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    // The exit code, or -1 when it has not ended within `timeout`.
    int WaitExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::string Errors() const {
        std::ifstream file(errors_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    pid_t pid_ = 0;
    bool exited_ = false;
    std::string errors_;
};

// The output as grim reads it back, one B8G8R8 triple per pixel.
struct Screen {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;

    bool Read() {
        FILE* pipe = popen("grim -t ppm -", "r");
        if (pipe == nullptr) return false;
        char magic[3] = {};
        unsigned w = 0;
        unsigned h = 0;
        unsigned max = 0;
        const bool header = std::fscanf(pipe, "%2s %u %u %u", magic, &w, &h, &max) == 4 && std::fgetc(pipe) != EOF;
        if (header && std::string(magic) == "P6" && max == 255) {
            width = w;
            height = h;
            rgb.resize(size_t{w} * h * 3);
            if (std::fread(rgb.data(), 1, rgb.size(), pipe) != rgb.size()) width = 0;
        }
        pclose(pipe);
        return width > 0;
    }
    // True when the pixel is within `tolerance` of the colour (0xRRGGBB).
    bool Near(uint32_t x, uint32_t y, uint32_t colour, int tolerance = 24) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        const int want[3] = {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
        for (int i = 0; i < 3; ++i) {
            if (std::abs(int(p[i]) - want[i]) > tolerance) return false;
        }
        return true;
    }
};

// Keeps sending a two-coloured picture (left half, right half) so that the
// viewer's stream always has a frame coming.
class Painter {
public:
    explicit Painter(TestVideoSource& source) : source_(source), thread_([this] { Run(); }) {}
    ~Painter() {
        stop_ = true;
        thread_.join();
    }
    void Colours(uint32_t left, uint32_t right) {
        left_ = left;
        right_ = right;
    }

private:
    void Run() {
        while (!stop_) {
            for (int half = 0; half < 2; ++half) {
                SourceFrame frame;
                frame.paint = {half == 0 ? 0 : int32_t(kWidth / 2), 0, kWidth / 2, kHeight};
                frame.colour = 0xFF000000u | (half == 0 ? left_.load() : right_.load());
                frame.damage = {frame.paint};
                source_.Send(frame, std::chrono::milliseconds(200));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    TestVideoSource& source_;
    std::atomic<uint32_t> left_{0};
    std::atomic<uint32_t> right_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Polls the screen until the viewer shows `left` and `right` in its halves.
bool ShowsHalves(uint32_t left, uint32_t right, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Screen screen;
        if (screen.Read()) {
            const uint32_t y = screen.height / 2;
            if (screen.Near(screen.width / 4, y, left) && screen.Near(screen.width * 3 / 4, y, right)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The played portal on the session bus with a painted stream, and the
// viewer mirroring it.
class PlayedPortal : public ::testing::Test {
protected:
    void SetUp() override {
        if (portal_test::StackMode() != "fake") GTEST_SKIP() << "needs portal-stack.sh --no-portal";
        portal_test::Run({"swaymsg", "output", "HEADLESS-1", "bg", "#000000", "solid_color"});
        source_ = std::make_unique<TestVideoSource>(kWidth, kHeight, SPA_VIDEO_FORMAT_BGRx);
        ASSERT_TRUE(source_->Start(std::chrono::seconds(5)));
        script_.pipeWireSocket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/pipewire-0";
        script_.streams = {
            PortalStream{source_->NodeId(), true, 0, 0, true, int32_t(kWidth), int32_t(kHeight), 1, "0"}};
        portal_ = std::make_unique<FakePortal>(script_);
        ASSERT_TRUE(portal_->ServeSessionBus());
        painter_ = std::make_unique<Painter>(*source_);
        painter_->Colours(0xE02020, 0x2040E0);
        viewer_ = std::make_unique<Viewer>();
        ASSERT_TRUE(viewer_->Started());
        ASSERT_TRUE(ShowsHalves(0xE02020, 0x2040E0, std::chrono::seconds(20))) << viewer_->Errors();
    }

    // The desktop ends the stream and with it the session.
    void EndTheStream() {
        painter_.reset();
        source_.reset();
        portal_->CloseSessions();
    }

    FakePortalScript script_;
    std::unique_ptr<TestVideoSource> source_;
    std::unique_ptr<FakePortal> portal_;
    std::unique_ptr<Painter> painter_;
    std::unique_ptr<Viewer> viewer_;
};

TEST_F(PlayedPortal, TheViewerMirrorsTheStreamAndRebuildsWhenItEnds) {
    // A new session's stream shows other colours.
    EndTheStream();
    source_ = std::make_unique<TestVideoSource>(kWidth, kHeight, SPA_VIDEO_FORMAT_BGRx);
    ASSERT_TRUE(source_->Start(std::chrono::seconds(5)));
    script_.streams[0].nodeId = source_->NodeId();
    portal_->SetScript(script_);
    painter_ = std::make_unique<Painter>(*source_);
    painter_->Colours(0x20C040, 0xE0E020);
    EXPECT_TRUE(ShowsHalves(0x20C040, 0xE0E020, std::chrono::seconds(30))) << viewer_->Errors();
    const auto record = portal_->Record();
    EXPECT_GE(std::count(record.calls.begin(), record.calls.end(), "CreateSession"), 2);

    // Closing the window ends the viewer with 0.
    portal_test::Run({"swaymsg", "[app_id=VelmarSkyrift]", "kill"});
    EXPECT_EQ(viewer_->WaitExit(std::chrono::seconds(10)), 0) << viewer_->Errors();
}

TEST_F(PlayedPortal, ARefusalOnARebuildEndsTheViewerWithTheReason) {
    // The user withdraws the permission: the next session is refused.
    script_.start = portal_test::Answer::Refuse;
    portal_->SetScript(script_);
    EndTheStream();
    EXPECT_EQ(viewer_->WaitExit(std::chrono::seconds(30)), 0) << viewer_->Errors();
    EXPECT_NE(viewer_->Errors().find("refused to share the screen"), std::string::npos) << viewer_->Errors();
}

// The portal grants every session but its PipeWire remote never opens: after
// a bounded number of rebuilds one box says what failed, in the portal's own
// words, and the viewer ends with 0.
TEST(PortalViewer, AStreamThatNeverOpensEndsTheViewerWithTheReason) {
    if (portal_test::StackMode() != "fake") GTEST_SKIP() << "needs portal-stack.sh --no-portal";
    FakePortalScript script;
    script.pipeWireSocket = "/nonexistent/pipewire-0";
    script.pipeWireError = "Kein Zugriff f\xC3\xBCr \xE2\x80\x9EVelmar\xE2\x80\x9C";
    FakePortal portal(script);
    ASSERT_TRUE(portal.ServeSessionBus());
    Viewer viewer;
    ASSERT_TRUE(viewer.Started());
    EXPECT_EQ(viewer.WaitExit(std::chrono::seconds(30)), 0) << viewer.Errors();
    EXPECT_NE(viewer.Errors().find(script.pipeWireError), std::string::npos) << viewer.Errors();
    const auto record = portal.Record();
    EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "CreateSession"), 2) << viewer.Errors();
}

TEST(PortalViewer, ARefusingPortalGivesAClearMessageAndExitZero) {
    if (portal_test::StackMode() != "refuse") GTEST_SKIP() << "needs portal-stack.sh --refuse";
    Viewer viewer;
    ASSERT_TRUE(viewer.Started());
    EXPECT_EQ(viewer.WaitExit(std::chrono::seconds(30)), 0);
    EXPECT_NE(viewer.Errors().find("nothing to mirror"), std::string::npos) << viewer.Errors();
}

}  // namespace
