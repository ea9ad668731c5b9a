// A Wayland socket that takes the connection and never answers: the host
// choice gives up on it at the deadline, says which socket it was, and goes
// on to the X display when there is one.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "ScopedVariable.h"
#include "XvfbServer.h"
#include "hosts/HostChoice.h"
#include "hosts/toolkit/PeerDeadline.h"

namespace waylandtest {
namespace {

using std::chrono::milliseconds;

// A listening socket nobody serves: connections wait in its backlog.
class SilentSocket {
public:
    SilentSocket() : path_("/tmp/skyrift-silent-wayland-" + std::to_string(getpid())) {
        unlink(path_.c_str());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 8) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~SilentSocket() {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    bool Listening() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

class SilentCompositor : public ::testing::Test {
protected:
    const platform::toolkit::ScopedPeerDeadline deadline_{milliseconds(300)};
    SilentSocket socket_;
    const ScopedVariable asked_{"SKYRIFT_HOST", std::nullopt};
    const ScopedVariable wayland_{"WAYLAND_DISPLAY", socket_.Path()};

    platform::HostChoice Choose(milliseconds& took, std::string& said) {
        const auto start = std::chrono::steady_clock::now();
        ::testing::internal::CaptureStderr();
        platform::HostChoice choice = platform::ChooseHost(platform::kAnyHostKind);
        said = ::testing::internal::GetCapturedStderr();
        took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        return choice;
    }
};

TEST_F(SilentCompositor, WithoutAnXDisplayTheChoiceSaysWhichSocketDidNotAnswer) {
    ASSERT_TRUE(socket_.Listening());
    const ScopedVariable display("DISPLAY", std::nullopt);
    milliseconds took{};
    std::string said;
    const platform::HostChoice choice = Choose(took, said);
    EXPECT_FALSE(choice.host);
    EXPECT_NE(choice.problem.find("the Wayland compositor at " + socket_.Path() + " did not answer within 0.3 s"),
              std::string::npos)
        << choice.problem;
    EXPECT_GE(took, milliseconds(300));
    EXPECT_LT(took, milliseconds(2000));
}

TEST_F(SilentCompositor, AWorkingXDisplayTakesOverWithANotice) {
    ASSERT_TRUE(socket_.Listening());
    if (!x11test::ProgramOnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
    x11test::XvfbServer server("320x200x24");
    ASSERT_TRUE(server.Running());
    const ScopedVariable display("DISPLAY", server.Display());
    milliseconds took{};
    std::string said;
    const platform::HostChoice choice = Choose(took, said);
    ASSERT_TRUE(choice.host);
    EXPECT_STREQ(choice.host->Name(), "x11");
    EXPECT_NE(said.find("the Wayland compositor at " + socket_.Path() + " did not answer within 0.3 s; using the x11 host instead"),
              std::string::npos)
        << said;
    EXPECT_LT(took, milliseconds(2000));
}

}  // namespace
}  // namespace waylandtest
