// The portal path on a real GNOME desktop (headless mutter, one monitor),
// run inside gnome-stack.sh by gnome.sh: our viewer (its own window, 600x335)
// mirroring a desktop whose pattern window is repainted by the load: idle, a
// 128x128 area at 30 Hz, the whole desktop at 60 Hz. For each: the CPU of
// the viewer and of mutter (fraction of one core), then, in a second pass
// with mutter's own screen cast of the desktop read beside it, frames shown
// per second in the viewer's window and the latency from a change to the
// viewer's window showing it, against the time mutter's own stream shows the
// change on the desktop, and how many frames a second mutter's own stream
// carries (one compositor frame is one over that).
#include <pipewire/pipewire.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

#include "ChildProcess.h"
#include "DesktopPictures.h"
#include "MutterDesktop.h"
#include "PatternWindow.h"
#include "PortalDialog.h"
#include "hosts/portal/PipeWireDuplication.h"
#include "ProcessCpu.h"
#include "hosts/sim/SimulatedClock.h"

namespace {

using bench_support::CpuSeconds;

using namespace gnome_test;
using Clock = std::chrono::steady_clock;

enum class Load { Idle, Area, Full };


pid_t OwnerPid(const char* name) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return 0;
    sd_bus_creds* creds = nullptr;
    pid_t pid = 0;
    if (sd_bus_get_name_creds(bus, name, SD_BUS_CREDS_PID, &creds) >= 0) {
        sd_bus_creds_get_pid(creds, &pid);
        sd_bus_creds_unref(creds);
    }
    sd_bus_flush_close_unref(bus);
    return pid;
}

uint32_t ChangeColour(uint32_t n) {
    // Middle colours, a new one for every change of a run.
    return (0x30 + n % 0xA0) << 16 | (0x30 + (n / 0xA0) % 0xA0) << 8 | 0x61;
}

// Repaints at the load's rate on its own thread; `changes` records when
// each colour went out.
class Driver {
public:
    Driver(PatternWindow& pattern, Load load, Box area, Box whole)
        : pattern_(pattern), load_(load), area_(area), whole_(whole), thread_([this] { Run(); }) {}
    ~Driver() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::pair<uint32_t, Clock::time_point>> Changes() {
        std::lock_guard lock(mutex_);
        return changes_;
    }

private:
    void Run() {
        if (load_ == Load::Idle) return;
        const auto period = std::chrono::microseconds(load_ == Load::Area ? 33333 : 16667);
        auto next = Clock::now();
        for (uint32_t n = 1; !stop_; ++n) {
            const uint32_t colour = ChangeColour(n);
            const Box& box = load_ == Load::Area ? area_ : whole_;
            {
                std::lock_guard lock(mutex_);
                changes_.emplace_back(colour, Clock::now());
            }
            pattern_.Paint(box.left, box.top, uint32_t(box.Width()), uint32_t(box.Height()), colour);
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    PatternWindow& pattern_;
    Load load_;
    Box area_;
    Box whole_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<uint32_t, Clock::time_point>> changes_;
    std::thread thread_;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double P95(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    MutterDesktop desktop;
    std::string failure;
    if (!desktop.Open(failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    const Monitor monitor = desktop.Monitors()[0];
    PatternWindow pattern;
    if (!pattern.Show(monitor.width, monitor.height, failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    desktop.MovePointer(monitor.width - 2, monitor.height - 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Picture before;
    if (!desktop.Capture(before)) return 1;

    char state[] = "/tmp/skyrift-gnome-bench.XXXXXX";
    if (mkdtemp(state) == nullptr) return 1;
    ChildProcess viewer({StackProgram("WindowViewer")}, {{"SKYRIFT_HOST", "portal"}, {"XDG_STATE_HOME", state}});
    if (!AnswerScreenShare(desktop, true, 1)) {
        std::fprintf(stderr, "no dialog showed\n%s", viewer.Errors().c_str());
        return 1;
    }
    desktop.MovePointer(monitor.width - 2, monitor.height - 2);
    Box view;
    Picture now;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!desktop.Capture(now)) continue;
        view = Changed(before, now, 40);
        if (view.Width() >= 100 && MirrorPsnr(now, view, now, Box{view.left + view.left * view.Width() / int32_t(now.width), view.top + view.top * view.Height() / int32_t(now.height), view.left + view.right * view.Width() / int32_t(now.width) + 2, view.top + view.bottom * view.Height() / int32_t(now.height) + 2}) > 30) {
            break;
        }
        view = {};
    }
    if (view.Empty()) {
        std::fprintf(stderr, "the viewer does not mirror\n%s", viewer.Errors().c_str());
        return 1;
    }
    const pid_t mutter = OwnerPid("org.gnome.Mutter.ScreenCast");
    const Box whole{0, 0, int32_t(monitor.width), int32_t(monitor.height)};
    const Box area{64, int32_t(monitor.height) - 192, 64 + 128, int32_t(monitor.height) - 64};
    // Where the viewer mirrors the area's centre.
    const double sx = double(view.Width()) / monitor.width;
    const double sy = double(view.Height()) / monitor.height;
    const uint32_t spotX = uint32_t(view.left + (area.left + area.right) / 2 * sx);
    const uint32_t spotY = uint32_t(view.top + (area.top + area.bottom) / 2 * sy);
    const uint32_t deskX = uint32_t(area.left + area.right) / 2;
    const uint32_t deskY = uint32_t(area.top + area.bottom) / 2;
    std::printf("desktop %ux%u, viewer window %dx%d; %g s per case\n", monitor.width, monitor.height, view.Width(),
                view.Height(), seconds);
    std::printf("%-20s %12s %12s %10s %14s %14s %18s %14s\n", "case", "viewer cpu", "mutter cpu", "shown/s",
                "latency med", "latency p95", "beyond mutter med", "mutter frames/s");
    std::fflush(stdout);

    const struct {
        const char* name;
        Load load;
    } cases[] = {{"idle", Load::Idle}, {"128x128 @ 30 Hz", Load::Area}, {"full @ 60 Hz", Load::Full}};
    for (const auto& c : cases) {
        // CPU, with nothing else reading the desktop.
        double viewerCores = 0;
        double mutterCores = 0;
        {
            Driver driver(pattern, c.load, area, whole);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double v0 = CpuSeconds(viewer.Pid());
            const double m0 = CpuSeconds(mutter);
            const auto t0 = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
            viewerCores = (CpuSeconds(viewer.Pid()) - v0) / elapsed;
            mutterCores = (CpuSeconds(mutter) - m0) / elapsed;
        }
        if (c.load == Load::Idle) {
            std::printf("%-20s %12.4f %12.4f %10s %14s %14s %18s\n", c.name, viewerCores, mutterCores, "-", "-", "-",
                        "-");
            std::fflush(stdout);
            continue;
        }
        // Frames and latency, read from mutter's own stream of the desktop.
        platform::sim::SimulatedClock clock(platform::sim::SimulatedClock::Mode::RealTime);
        platform::portal::PipeWireStreamTarget target;
        target.nodeId = desktop.StreamNode(0);
        std::unique_ptr<platform::IHostDuplication> probe;
        if (FAILED(platform::portal::PipeWireDuplication::Open(std::move(target), clock, probe))) {
            std::printf("%-20s %12.4f %12.4f (mutter's stream cannot be read)\n", c.name, viewerCores, mutterCores);
            continue;
        }
        uint32_t width = 0;
        uint32_t height = 0;
        probe->GetFrameSize(width, height);
        std::vector<uint32_t> pixels(size_t{width} * height);
        const platform::PixelBlock storage{reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height};
        platform::HostFrame frame;
        std::map<uint32_t, Clock::time_point> onDesktop;
        std::map<uint32_t, Clock::time_point> inViewer;
        uint32_t shown = 0;
        uint32_t mutterFrames = 0;
        uint32_t lastViewer = 0;
        Driver driver(pattern, c.load, area, whole);
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (probe->AcquireNextFrame(100, storage, frame) != S_OK) continue;
            const auto at = Clock::now();
            ++mutterFrames;
            const uint32_t desk = pixels[size_t(deskY) * width + deskX] & 0xFFFFFF;
            const uint32_t mirrored = pixels[size_t(spotY) * width + spotX] & 0xFFFFFF;
            probe->ReleaseFrame();
            onDesktop.emplace(desk, at);
            inViewer.emplace(mirrored, at);
            if (mirrored != lastViewer) ++shown;
            lastViewer = mirrored;
        }
        std::vector<double> latency;
        std::vector<double> beyond;
        for (const auto& [colour, sent] : driver.Changes()) {
            const auto seen = inViewer.find(colour);
            if (seen == inViewer.end()) continue;
            latency.push_back(std::chrono::duration<double, std::milli>(seen->second - sent).count());
            const auto desk = onDesktop.find(colour);
            if (desk != onDesktop.end()) {
                beyond.push_back(std::chrono::duration<double, std::milli>(seen->second - desk->second).count());
            }
        }
        char med[32];
        char p95[32];
        char past[32];
        std::snprintf(med, sizeof med, "%.1f ms", Median(latency));
        std::snprintf(p95, sizeof p95, "%.1f ms", P95(latency));
        std::snprintf(past, sizeof past, "%.1f ms", Median(beyond));
        std::printf("%-20s %12.4f %12.4f %10.1f %14s %14s %18s %14.1f\n", c.name, viewerCores, mutterCores,
                    shown / seconds, med, p95, past, mutterFrames / seconds);
        std::fflush(stdout);
    }
    for (const auto& c : cases) {
        if (argc <= 2 || std::string(argv[2]) != "perf" || c.load == Load::Idle) continue;
        // A profile of the viewer under the load, its top entries.
        Driver driver(pattern, c.load, area, whole);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::string data = StackProgram("viewer.perf.data");
        std::system(("perf record -q -o " + data + " -p " + std::to_string(viewer.Pid()) + " -- sleep " +
                     std::to_string(int(seconds)) + " >/dev/null 2>&1")
                        .c_str());
        std::printf("\nprofile of the viewer, %s:\n", c.name);
        std::fflush(stdout);
        std::system(("perf report -q --stdio --no-children --sort dso,symbol --percent-limit 1.5 -i " + data +
                     " 2>/dev/null | head -n 12 | cut -c1-110")
                        .c_str());
    }
    std::system((std::string("rm -rf ") + state).c_str());
    return 0;
}
