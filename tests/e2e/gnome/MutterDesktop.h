// The GNOME desktop of gnome-stack.sh as a person at it would see and touch
// it, through mutter's own interfaces only: a virtual pointer and keyboard
// (org.gnome.Mutter.RemoteDesktop), the picture of every monitor from a
// screen cast of mutter's own (org.gnome.Mutter.ScreenCast, read with
// GStreamer's pipewiresrc), and the monitor layout (DisplayConfig).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

namespace gnome_test {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // R, G, B per pixel, rows without gaps

    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    uint32_t Colour(uint32_t x, uint32_t y) const {
        const uint8_t* p = At(x, y);
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
};

struct Monitor {
    std::string connector;
    int32_t x = 0;  // of its logical monitor, desktop coordinates
    int32_t y = 0;
    uint32_t width = 0;  // on the desktop (turned where the monitor is)
    uint32_t height = 0;
    uint32_t transform = 0;
    double scale = 1;
    std::string mode;  // mutter's name of the current mode
};

class MutterDesktop {
public:
    MutterDesktop();
    MutterDesktop(const MutterDesktop&) = delete;
    MutterDesktop& operator=(const MutterDesktop&) = delete;
    ~MutterDesktop();

    // Reaches mutter and starts the virtual devices and the pictures; the
    // reason in `failure` when not.
    bool Open(std::string& failure);
    const std::vector<Monitor>& Monitors() const { return monitors_; }
    // The PipeWire node of mutter's own stream of a monitor (pointer drawn in).
    uint32_t StreamNode(size_t monitor) const { return streamNodes_[monitor]; }
    // The layout as mutter has it now.
    bool ReadLayout(std::vector<Monitor>& monitors);

    // Pointer and keys, in desktop coordinates.
    bool MovePointer(double x, double y);
    bool Click(double x, double y);
    bool Key(uint32_t keysym);  // pressed and released
    // Pressed in order, released in reverse order (Alt+F4).
    bool Keys(const std::vector<uint32_t>& keysyms);

    // The whole desktop as mutter shows it, the pointer drawn in (black
    // where no monitor is); false when a monitor's picture did not come.
    bool Capture(Picture& picture);

    // Places the monitors anew (temporary, as the display settings do
    // before the user confirms); one transform and position per monitor,
    // in the order of Monitors().
    bool Arrange(const std::vector<Monitor>& layout, std::string& failure);

private:
    bool StartStreams(std::string& failure);
    void StopStreams();
    bool Pump(std::chrono::milliseconds timeout, const bool& until);
    bool CaptureMonitor(size_t index, Picture& picture);
    bool CaptureOnce(Picture& picture);
    bool Call(const char* destination, const char* path, const char* interface, const char* member,
              sd_bus_message** reply, const char* types, ...);

    sd_bus* bus_ = nullptr;
    std::string remoteSession_;
    std::string castSession_;
    std::vector<Monitor> monitors_;
    std::vector<std::string> streamPaths_;
    std::vector<uint32_t> streamNodes_;
    std::vector<sd_bus_slot*> slots_;
    uint32_t layoutSerial_ = 0;
};

}  // namespace gnome_test
