// Desktop load for the Wayland viewer comparison, and the probe that measures it.
//   wayland_desktop_load --socket PATH --mode idle|area|full --seconds S
//                        [--viewer X,Y,WxH] [--output WxH] [--title REGEX]
// A window of ours does the changes: area, 128x128 at (64, 64) repainted in a
// new colour at 30 Hz; full, the whole output repainted at 60 Hz (the viewer
// stays on top of it; --title names it, ours by default). With --viewer (where the viewer's window is) the probe
// reads the output back through the screen copy and watches, in the viewer,
// the spot that mirrors the changed area: for every change, the time until
// the viewer shows its colour. The changed spot itself is watched too: what
// the compositor showed is the most a viewer can show. Prints one line:
//   changes <n> shown <m> fps <f> latency_median_ms <a> latency_p95_ms <b>
//   desktop_fps <f> desktop_latency_median_ms <a>   (with --viewer)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ChangeLatencies.h"
#include "hosts/wayland/WaylandHost.h"
#include "hosts/wayland/WaylandWindow.h"

namespace {

using bench_support::ChangeLatencies;
using Clock = ChangeLatencies::Clock;

uint32_t ColourAt(const std::vector<uint8_t>& frame, uint32_t frameWidth, uint32_t x, uint32_t y) {
    const uint8_t* pixel = &frame[(size_t{y} * frameWidth + x) * 4];
    return uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
}

struct Options {
    std::string socket;
    std::string mode = "idle";
    double seconds = 10;
    int viewerX = 0;
    int viewerY = 0;
    uint32_t viewerWidth = 0;
    uint32_t viewerHeight = 0;
    uint32_t outputWidth = 1920;
    uint32_t outputHeight = 1080;
    std::string viewerTitle = "^Velmar Skyrift";
};

void Fill(std::vector<uint8_t>& image, uint32_t colour) {
    for (size_t i = 0; i < image.size(); i += 4) {
        image[i] = static_cast<uint8_t>(colour);
        image[i + 1] = static_cast<uint8_t>(colour >> 8);
        image[i + 2] = static_cast<uint8_t>(colour >> 16);
        image[i + 3] = 0xFF;
    }
}

void Sway(const std::string& command) {
    const std::string line = "swaymsg '" + command + "' >/dev/null";
    if (std::system(line.c_str()) != 0) std::fprintf(stderr, "swaymsg failed: %s\n", command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--socket") options.socket = argv[i + 1];
        else if (option == "--mode") options.mode = argv[i + 1];
        else if (option == "--seconds") options.seconds = std::atof(argv[i + 1]);
        else if (option == "--title") options.viewerTitle = argv[i + 1];
        else if (option == "--viewer")
            std::sscanf(argv[i + 1], "%d,%d,%ux%u", &options.viewerX, &options.viewerY, &options.viewerWidth,
                        &options.viewerHeight);
        else if (option == "--output") std::sscanf(argv[i + 1], "%ux%u", &options.outputWidth, &options.outputHeight);
    }
    const bool full = options.mode == "full";
    const bool area = options.mode == "area";
    const auto period = std::chrono::microseconds(full ? 16'667 : 33'333);
    const uint32_t width = full ? options.outputWidth : 128;
    const uint32_t height = full ? options.outputHeight : 128;

    std::unique_ptr<platform::wayland::WaylandWindow> painter;
    std::vector<uint8_t> image(size_t{width} * height * 4);
    if (full || area) {
        platform::HostWindowParams params;
        params.title = L"Skyrift load";
        params.clientWidth = width;
        params.clientHeight = height;
        painter = platform::wayland::WaylandWindow::Create(options.socket, params, 60);
        if (!painter) {
            std::fprintf(stderr, "no compositor at %s\n", options.socket.c_str());
            return 1;
        }
        painter->Show(true);
        Fill(image, ChangeLatencies::ColourOf(63));
        painter->Present({image.data(), width * 4, width, height});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Sway(std::string("[title=\"^Skyrift load\"] floating enable, border none, move absolute position ") +
             (full ? "0 0" : "64 64"));
        if (options.viewerWidth != 0) Sway("[title=\"" + options.viewerTitle + "\"] focus");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        painter->Pump();
    }

    // The probe: the output read back, and the spot of the viewer that mirrors the change.
    std::shared_ptr<platform::wayland::WaylandHost> host;
    std::unique_ptr<platform::IHostDuplication> probe;
    std::vector<uint8_t> frame;
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    uint32_t probeX = 0;
    uint32_t probeY = 0;
    uint32_t desktopX = 0;
    uint32_t desktopY = 0;
    if ((full || area) && options.viewerWidth != 0) {
        host = platform::wayland::WaylandHost::Open(options.socket);
        if (!host || host->Outputs().OpenDuplication(0, host->Outputs().LayoutGeneration(), probe) != S_OK) {
            std::fprintf(stderr, "no screen copy\n");
            return 1;
        }
        probe->GetFrameSize(frameWidth, frameHeight);
        frame.resize(size_t{frameWidth} * frameHeight * 4);
        // For full-output changes: a spot the viewer's own picture does not cover.
        desktopX = full ? 32 : 64 + 64;
        desktopY = full ? 32 : 64 + 64;
        probeX = static_cast<uint32_t>(options.viewerX) + desktopX * options.viewerWidth / options.outputWidth;
        probeY = static_cast<uint32_t>(options.viewerY) + desktopY * options.viewerHeight / options.outputHeight;
    }

    ChangeLatencies record;
    ChangeLatencies onDesktop;
    platform::HostFrame data;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    auto next = start;
    while (Clock::now() < end) {
        if (!painter) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (Clock::now() >= next) {
            next += period;
            Fill(image, record.NextColour());
            painter->Present({image.data(), width * 4, width, height});
            record.Painted();
            onDesktop.Painted();
        }
        painter->Pump();
        if (!probe) {
            std::this_thread::sleep_until(next);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        const HRESULT hr = probe->AcquireNextFrame(static_cast<uint32_t>(std::max<int64_t>(left, 0)),
                                                   platform::PixelBlock{frame.data(), frameWidth * 4, frameWidth,
                                                                             frameHeight},
                                                   data);
        if (hr != S_OK) continue;
        probe->ReleaseFrame();
        record.Seen(ColourAt(frame, frameWidth, probeX, probeY));
        onDesktop.Seen(ColourAt(frame, frameWidth, desktopX, desktopY));
    }
    record.Print(start, probe ? &onDesktop : nullptr);
    return 0;
}
