// The viewer's capture and present path on the live X11 host, without the
// engine: duplicate output 0, keep the desktop image, stretch it into a
// window and present once per vertical blank whenever a frame came in.
// Prints "window 0x<id>" once the window is up and "frames <n> seconds <s>"
// when it ends (SIGTERM, SIGINT, the window closed, or --seconds passed).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/x11/X11Host.h"
#include "hosts/x11/X11Window.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

struct CloseSink : platform::IHostWindowSink {
    void OnClientResized(uint32_t, uint32_t) override {}
    void OnCloseRequested() override { closed = true; }
    void OnDestroyed() override { closed = true; }
    void OnVisibilityChanged(bool) override {}
    void OnInput(uint32_t, uintptr_t, intptr_t) override {}
    bool closed = false;
};

// Brings the part of `back` that shows `dirty` (desktop coordinates) up to
// date, sampling the desktop image nearest-neighbour as a stretch would.
void StretchArea(const platform::PixelBlock& desktop, const RECT& dirty, uint8_t* back, uint32_t width,
                 uint32_t height) {
    const uint32_t left = static_cast<uint32_t>(uint64_t(dirty.left) * width / desktop.width);
    const uint32_t top = static_cast<uint32_t>(uint64_t(dirty.top) * height / desktop.height);
    const uint32_t right = std::min(width, static_cast<uint32_t>((uint64_t(dirty.right) * width + desktop.width - 1) / desktop.width));
    const uint32_t bottom = std::min(height, static_cast<uint32_t>((uint64_t(dirty.bottom) * height + desktop.height - 1) / desktop.height));
    for (uint32_t y = top; y < bottom; ++y) {
        const uint32_t sourceY = static_cast<uint32_t>((uint64_t{y} * 2 + 1) * desktop.height / (uint64_t{height} * 2));
        const uint8_t* row = desktop.data + size_t{sourceY} * desktop.rowPitch;
        uint8_t* to = back + size_t{y} * width * 4;
        for (uint32_t x = left; x < right; ++x) {
            const uint32_t sourceX = static_cast<uint32_t>((uint64_t{x} * 2 + 1) * desktop.width / (uint64_t{width} * 2));
            std::memcpy(to + size_t{x} * 4, row + size_t{sourceX} * 4, 4);
        }
    }
}

double Seconds(platform::IHostClock& clock) {
    int64_t ticks = 0;
    clock.QueryCounter(ticks);
    return double(ticks) / 1e7;
}

}  // namespace

int main(int argc, char** argv) {
    std::string display;
    int32_t x = 960;
    int32_t y = 540;
    uint32_t width = 960;
    uint32_t height = 540;
    double limit = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--display") display = value;
        else if (option == "--x") x = std::atoi(value);
        else if (option == "--y") y = std::atoi(value);
        else if (option == "--width") width = static_cast<uint32_t>(std::atoi(value));
        else if (option == "--height") height = static_cast<uint32_t>(std::atoi(value));
        else if (option == "--seconds") limit = std::atof(value);
    }
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);

    auto host = platform::x11::X11Host::Open(display);
    if (!host) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    platform::HostWindowParams params;
    params.title = L"Velmar Skyrift mirror loop";
    params.x = x;
    params.y = y;
    params.clientWidth = width;
    params.clientHeight = height;
    auto window = host->Windows().CreateTopLevel(params);
    CloseSink sink;
    window->SetSink(&sink);
    window->Show(true);
    std::printf("window 0x%x\n", static_cast<platform::x11::X11Window&>(*window).Id());
    std::fflush(stdout);

    std::unique_ptr<platform::IHostDuplication> duplication;
    std::vector<uint8_t> desktop;
    std::vector<uint8_t> back(size_t{width} * height * 4);
    platform::PixelBlock target;
    platform::HostFrame frame;
    uint64_t frames = 0;
    const double start = Seconds(host->Clock());
    while (!stopRequested && !sink.closed && (limit <= 0 || Seconds(host->Clock()) - start < limit)) {
        window->Pump();
        if (!duplication) {
            if (host->Outputs().OpenDuplication(0, host->Outputs().LayoutGeneration(), duplication) != S_OK) {
                host->Clock().Sleep(100);
                continue;
            }
            uint32_t w = 0;
            uint32_t h = 0;
            duplication->GetFrameSize(w, h);
            desktop.assign(size_t{w} * h * 4, 0);
            target = platform::PixelBlock{desktop.data(), w * 4, w, h};
        }
        const HRESULT hr = duplication->AcquireNextFrame(100, target, frame);
        if (hr == DXGI_ERROR_WAIT_TIMEOUT) continue;
        if (hr != S_OK) {
            duplication.reset();
            continue;
        }
        duplication->ReleaseFrame();
        for (const RECT& dirty : frame.dirty) StretchArea(target, dirty, back.data(), width, height);
        window->WaitForVerticalBlank();
        window->Present({back.data(), width * 4, width, height});
        ++frames;
    }
    std::printf("frames %llu seconds %.3f\n", static_cast<unsigned long long>(frames), Seconds(host->Clock()) - start);
    return 0;
}
