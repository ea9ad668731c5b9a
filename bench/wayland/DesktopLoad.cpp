// Desktop load for the Wayland viewer comparison, and the probe that measures it.
//   wayland_desktop_load --socket PATH --mode idle|area|full --seconds S
//                        [--viewer X,Y,WxH] [--output WxH] [--title REGEX]
// A window of ours does the changes: area, 128x128 at (64, 64) repainted in a
// new colour at 30 Hz; full, the whole output repainted at 60 Hz, drawn
// straight into the window's buffers (the viewer stays on top of it; --title
// names it, ours by default). With --viewer (where the viewer's window is)
// the probe, on a thread of its own, reads the output back through the
// screen copy (into the frame storage it offers) and watches, in the viewer,
// the spot that mirrors the changed area: for every change, the time until
// the viewer shows its colour. The changed spot itself is watched too: what
// the compositor showed is the most a viewer can show. Prints one line:
//   changes <n> shown <m> fps <f> latency_median_ms <a> latency_p95_ms <b>
//   desktop_fps <f> desktop_latency_median_ms <a>   (with --viewer)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChangeLatencies.h"
#include "hosts/wayland/WaylandHost.h"
#include "hosts/wayland/WaylandWindow.h"

namespace {

using bench_support::ChangeLatencies;
using Clock = ChangeLatencies::Clock;

uint32_t ColourAt(const platform::PixelBlock& frame, uint32_t x, uint32_t y) {
    const uint8_t* pixel = frame.data + size_t{y} * frame.rowPitch + size_t{x} * 4;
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

void Fill(const platform::PixelBlock& image, uint32_t colour) {
    const uint32_t pixel = colour | 0xFF000000u;
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t* row = image.data + size_t{y} * image.rowPitch;
        for (uint32_t x = 0; x < image.width; ++x) std::memcpy(row + size_t{x} * 4, &pixel, 4);
    }
}

// Paints whole images into the window's own buffers where it offers them
// (one pass over the pixels, so that a 4K output can change at 60 Hz), else
// through a copy.
class Painter {
public:
    Painter(platform::wayland::WaylandWindow& window, uint32_t width, uint32_t height)
        : window_(window), width_(width), height_(height) {
        window_.OfferStorage(width, height, storage_);
    }
    // Draws the next image; Show puts it on the screen.
    void Draw(uint32_t colour) {
        colour_ = colour;
        Fill(storage_.buffers.empty() ? Image() : storage_.buffers[next_].pixels, colour);
    }
    void Show() {
        const RECT whole{0, 0, LONG(width_), LONG(height_)};
        if (!storage_.buffers.empty()) {
            if (window_.PresentStored(storage_.generation, next_, &whole, 1, next_)) return;
            storage_.buffers.clear();  // taken back: copied from here on
            Fill(Image(), colour_);
        }
        const platform::PixelBlock image = Image();
        window_.Present({image.data, image.rowPitch, image.width, image.height});
    }

private:
    platform::wayland::WaylandWindow& window_;
    uint32_t width_;
    uint32_t height_;
    platform::PresentationStorage storage_;
    uint32_t next_ = 0;
    uint32_t colour_ = 0;
    std::vector<uint8_t> image_;

    platform::PixelBlock Image() {
        image_.resize(size_t{width_} * height_ * 4);
        return platform::PixelBlock{image_.data(), width_ * 4, width_, height_};
    }
};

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
    std::optional<Painter> paint;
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
        paint.emplace(*painter, width, height);
        paint->Draw(ChangeLatencies::ColourOf(63));
        paint->Show();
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
    // The frames land where the screen copy puts them when it can (the
    // probe then costs next to nothing), else in a buffer of ours.
    std::vector<uint8_t> frameBuffer;
    platform::SharedPixelBlock storage;
    platform::PixelBlock frame;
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
        storage = probe->FrameStorage();
        if (storage.Empty()) {
            frameBuffer.resize(size_t{frameWidth} * frameHeight * 4);
            frame = platform::PixelBlock{frameBuffer.data(), frameWidth * 4, frameWidth, frameHeight};
        } else {
            frame = storage.pixels;
        }
        // For full-output changes: a spot the viewer's own picture does not cover.
        desktopX = full ? 32 : 64 + 64;
        desktopY = full ? 32 : 64 + 64;
        probeX = static_cast<uint32_t>(options.viewerX) + desktopX * options.viewerWidth / options.outputWidth;
        probeY = static_cast<uint32_t>(options.viewerY) + desktopY * options.viewerHeight / options.outputHeight;
    }

    // The painter and the probe each on a thread of their own, so that
    // neither waits for the other; the records are shared.
    std::mutex recordsMutex;
    ChangeLatencies record;
    ChangeLatencies onDesktop;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    std::thread painting;
    if (painter) {
        painting = std::thread([&] {
            auto next = start;
            while (Clock::now() < end) {
                std::this_thread::sleep_until(next);
                next += period;
                painter->Pump();
                std::unique_lock lock(recordsMutex);
                const uint32_t colour = record.NextColour();
                lock.unlock();
                paint->Draw(colour);
                lock.lock();
                record.Painted();
                onDesktop.Painted();
                lock.unlock();
                paint->Show();
            }
        });
    }
    platform::HostFrame data;
    while (probe && Clock::now() < end) {
        const HRESULT hr = probe->AcquireNextFrame(50, frame, data);
        if (hr != S_OK) continue;
        {
            // Read while held: the frame may change once given back.
            std::lock_guard lock(recordsMutex);
            record.Seen(ColourAt(frame, probeX, probeY));
            onDesktop.Seen(ColourAt(frame, desktopX, desktopY));
        }
        probe->ReleaseFrame();
    }
    if (!probe) std::this_thread::sleep_until(end);
    if (painting.joinable()) painting.join();
    record.Print(start, probe ? &onDesktop : nullptr);
    return 0;
}
