// The portal path under load, run inside portal-stack.sh by compare.sh: a
// 1920x1080 stream from a test source, played portal on the session bus.
// For our viewer (SKYRIFT_HOST=portal, its own window size) and for
// GStreamer's pipewiresrc scaling the same stream to the same size: CPU
// (fraction of one core) idle, with a 128x128 area repainted at 30 Hz, and
// with the whole frame changed at 60 Hz. Then the capture latency of our
// stream duplication: from a frame sent to its pixels in the frame storage.
#include "TestVideoSource.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FakePortal.h"
#include "ProcessCpu.h"
#include "hosts/sim/SimulatedClock.h"
#include "hosts/portal/PipeWireDuplication.h"

extern char** environ;

namespace {

using bench_support::CpuSeconds;

using portal_test::SourceFrame;
using portal_test::TestVideoSource;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment = extraEnvironment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return 0;
    return pid;
}


enum class Load { Idle, SmallArea, WholeFrame };

// Paints at the load's rate for `seconds` on the calling thread.
void Drive(TestVideoSource& source, Load load, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    const auto period = std::chrono::microseconds(load == Load::SmallArea ? 33333 : 16667);
    auto next = Clock::now();
    uint32_t n = 0;
    while (Clock::now() < end) {
        if (load == Load::Idle) {
            std::this_thread::sleep_until(end);
            break;
        }
        SourceFrame frame;
        frame.colour = 0xFF000000u | (n * 0x3B2F17u);
        frame.paint = load == Load::SmallArea ? portal_test::Area{896, 476, 128, 128}
                                              : portal_test::Area{0, 0, kWidth, kHeight};
        frame.damage = {frame.paint};
        source.Send(frame, std::chrono::milliseconds(100));
        ++n;
        next += period;
        std::this_thread::sleep_until(next);
    }
}

void Measure(const char* who, pid_t pid, TestVideoSource& source, double seconds) {
    const struct {
        const char* name;
        Load load;
    } loads[] = {{"idle", Load::Idle}, {"128x128 @ 30 Hz", Load::SmallArea}, {"full frame @ 60 Hz", Load::WholeFrame}};
    for (const auto& l : loads) {
        const double before = CpuSeconds(pid);
        const auto started = Clock::now();
        Drive(source, l.load, seconds);
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        std::printf("%-28s %-20s %.3f core\n", who, l.name, (CpuSeconds(pid) - before) / elapsed);
        std::fflush(stdout);
    }
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

void CaptureLatency(TestVideoSource& source) {
    platform::sim::SimulatedClock clock(platform::sim::SimulatedClock::Mode::RealTime);
    platform::portal::PipeWireStreamTarget target;
    target.nodeId = source.NodeId();
    std::unique_ptr<platform::IHostDuplication> duplication;
    if (FAILED(platform::portal::PipeWireDuplication::Open(std::move(target), clock, duplication))) {
        std::printf("latency: cannot open the stream\n");
        return;
    }
    std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
    platform::PixelBlock storage{reinterpret_cast<uint8_t*>(pixels.data()), kWidth * 4, kWidth, kHeight};
    platform::HostFrame frame;
    std::vector<double> samples;
    for (uint32_t i = 0; i < 120; ++i) {
        const uint32_t colour = 0xFF000000u | (i * 0x0A1B2Cu & 0xFFFFFFu) | 1u;
        SourceFrame paint;
        paint.colour = colour;
        paint.paint = {0, 0, kWidth, kHeight};
        paint.damage = {paint.paint};
        const auto sent = Clock::now();
        source.Send(paint, std::chrono::milliseconds(200));
        bool seen = false;
        while (!seen && Clock::now() - sent < std::chrono::milliseconds(500)) {
            if (duplication->AcquireNextFrame(100, storage, frame) != S_OK) continue;
            seen = pixels[size_t(kHeight / 2) * kWidth + kWidth / 2] == colour;
            duplication->ReleaseFrame();
        }
        if (seen && i >= 20) samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (samples.empty()) {
        std::printf("latency: no frame seen\n");
        return;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("capture latency (our stream duplication, %zu frames): median %.2f ms, p95 %.2f ms\n", samples.size(),
                samples[samples.size() / 2], samples[samples.size() * 95 / 100]);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    TestVideoSource source(kWidth, kHeight, SPA_VIDEO_FORMAT_BGRx);
    if (!source.Start(std::chrono::seconds(5))) {
        std::fprintf(stderr, "no PipeWire\n");
        return 1;
    }
    portal_test::FakePortalScript script;
    script.pipeWireSocket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/pipewire-0";
    script.streams = {platform::portal::PortalStream{source.NodeId(), true, 0, 0, true, int32_t(kWidth),
                                                     int32_t(kHeight), 1, "0"}};
    portal_test::FakePortal portal(script);
    if (!portal.ServeSessionBus()) {
        std::fprintf(stderr, "cannot play the portal\n");
        return 1;
    }
    const std::string bin = std::getenv("SKYRIFT_STACK_BIN") ? std::getenv("SKYRIFT_STACK_BIN") : ".";

    const pid_t viewer = Spawn({bin + "/WindowViewer"}, {"SKYRIFT_HOST=portal"});
    Drive(source, Load::WholeFrame, 3);  // the viewer starts and settles
    Measure("WindowViewer (portal)", viewer, source, seconds);
    Stop(viewer);

    // The viewer's client area is 600x335: pipewiresrc scaled to that.
    const std::string node = std::to_string(source.NodeId());
    const pid_t gst = Spawn({"gst-launch-1.0", "-q", "pipewiresrc", "path=" + node, "!", "videoconvert", "!",
                             "videoscale", "!", "video/x-raw,width=600,height=335", "!", "fakesink", "sync=false"},
                            {});
    Drive(source, Load::WholeFrame, 3);
    Measure("gst pipewiresrc (no sink)", gst, source, seconds);
    Stop(gst);

    CaptureLatency(source);
    return 0;
}
