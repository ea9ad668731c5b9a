#include "MutterDesktop.h"

#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <thread>

extern char** environ;

namespace gnome_test {

namespace {

constexpr const char* kMutterRemote = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kMutterCast = "org.gnome.Mutter.ScreenCast";
constexpr const char* kDisplayConfig = "org.gnome.Mutter.DisplayConfig";
constexpr uint32_t kCursorEmbedded = 1;
constexpr int kLeftButton = 0x110;  // BTN_LEFT

struct Unref {
    sd_bus_message* m;
    ~Unref() { sd_bus_message_unref(m); }
};

// Reads "a{sv}" and takes the one entry of `key` that is a `type` ("u" or "b").
bool ReadProperties(sd_bus_message* m, const char* key, char type, void* value) {
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}") < 0) return false;
    while (sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read_basic(m, 's', &name) < 0) return false;
        const char signature[2] = {type, 0};
        if (std::strcmp(name, key) == 0 && sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, signature) > 0) {
            if (sd_bus_message_read_basic(m, type, value) < 0) return false;
            sd_bus_message_exit_container(m);
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return false;
        }
        sd_bus_message_exit_container(m);
    }
    return sd_bus_message_exit_container(m) >= 0;
}

}  // namespace

MutterDesktop::MutterDesktop() = default;

MutterDesktop::~MutterDesktop() {
    if (bus_ != nullptr) {
        StopStreams();
        sd_bus_flush_close_unref(bus_);
    }
}

void MutterDesktop::StopStreams() {
    for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
    slots_.clear();
    if (!remoteSession_.empty()) {
        // Mutter may have ended it already.
        sd_bus_call_method(bus_, kMutterRemote, remoteSession_.c_str(), "org.gnome.Mutter.RemoteDesktop.Session",
                           "Stop", nullptr, nullptr, "");
    }
    remoteSession_.clear();
    castSession_.clear();
    streamPaths_.clear();
    streamNodes_.clear();
}

bool MutterDesktop::Call(const char* destination, const char* path, const char* interface, const char* member,
                         sd_bus_message** reply, const char* types, ...) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    va_list ap;
    va_start(ap, types);
    const int r = sd_bus_call_methodv(bus_, destination, path, interface, member, &error, reply, types, ap);
    va_end(ap);
    sd_bus_error_free(&error);
    return r >= 0;
}

bool MutterDesktop::ReadLayout(std::vector<Monitor>& monitors) {
    monitors.clear();
    sd_bus_message* reply = nullptr;
    if (!Call(kDisplayConfig, "/org/gnome/Mutter/DisplayConfig", kDisplayConfig, "GetCurrentState", &reply, "")) {
        return false;
    }
    Unref hold{reply};
    struct Mode {
        std::string connector;
        std::string id;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    std::vector<Mode> current;
    if (sd_bus_message_read(reply, "u", &layoutSerial_) < 0) return false;
    // Physical monitors: their current modes.
    if (sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "((ssss)a(siiddada{sv})a{sv})") < 0) return false;
    while (sd_bus_message_enter_container(reply, SD_BUS_TYPE_STRUCT, "(ssss)a(siiddada{sv})a{sv}") > 0) {
        const char* connector = nullptr;
        const char *vendor, *product, *serial;
        if (sd_bus_message_read(reply, "(ssss)", &connector, &vendor, &product, &serial) < 0) return false;
        if (sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "(siiddada{sv})") < 0) return false;
        while (sd_bus_message_enter_container(reply, SD_BUS_TYPE_STRUCT, "siiddada{sv}") > 0) {
            const char* id = nullptr;
            int32_t w = 0;
            int32_t h = 0;
            double refresh = 0;
            double preferred = 0;
            if (sd_bus_message_read(reply, "siidd", &id, &w, &h, &refresh, &preferred) < 0) return false;
            if (sd_bus_message_skip(reply, "ad") < 0) return false;
            int isCurrent = 0;
            if (!ReadProperties(reply, "is-current", 'b', &isCurrent)) return false;
            if (isCurrent) current.push_back(Mode{connector, id, uint32_t(w), uint32_t(h)});
            sd_bus_message_exit_container(reply);
        }
        sd_bus_message_exit_container(reply);
        if (sd_bus_message_skip(reply, "a{sv}") < 0) return false;
        sd_bus_message_exit_container(reply);
    }
    sd_bus_message_exit_container(reply);
    // Logical monitors: where they are.
    struct Placed {
        Monitor monitor;
    };
    std::vector<Monitor> placed;
    if (sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "(iiduba(ssss)a{sv})") < 0) return false;
    while (sd_bus_message_enter_container(reply, SD_BUS_TYPE_STRUCT, "iiduba(ssss)a{sv}") > 0) {
        Monitor monitor;
        int primary = 0;
        if (sd_bus_message_read(reply, "iidub", &monitor.x, &monitor.y, &monitor.scale, &monitor.transform,
                                &primary) < 0) {
            return false;
        }
        if (sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "(ssss)") < 0) return false;
        const char *connector = nullptr, *vendor, *product, *serial;
        while (sd_bus_message_read(reply, "(ssss)", &connector, &vendor, &product, &serial) > 0) {
            if (monitor.connector.empty()) monitor.connector = connector;
        }
        sd_bus_message_exit_container(reply);
        if (sd_bus_message_skip(reply, "a{sv}") < 0) return false;
        sd_bus_message_exit_container(reply);
        placed.push_back(monitor);
    }
    sd_bus_message_exit_container(reply);
    uint32_t layoutMode = 1;
    if (!ReadProperties(reply, "layout-mode", 'u', &layoutMode)) return false;
    for (Monitor& monitor : placed) {
        for (const Mode& mode : current) {
            if (mode.connector != monitor.connector) continue;
            monitor.mode = mode.id;
            const double divide = layoutMode == 1 ? monitor.scale : 1.0;
            uint32_t w = static_cast<uint32_t>(mode.width / divide + 0.5);
            uint32_t h = static_cast<uint32_t>(mode.height / divide + 0.5);
            if (monitor.transform % 2 == 1) std::swap(w, h);
            monitor.width = w;
            monitor.height = h;
        }
        if (monitor.width > 0) monitors.push_back(monitor);
    }
    std::sort(monitors.begin(), monitors.end(),
              [](const Monitor& a, const Monitor& b) { return a.connector < b.connector; });
    return !monitors.empty();
}

bool MutterDesktop::Pump(std::chrono::milliseconds timeout, const bool& until) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!until) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) return false;
        if (r > 0) continue;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        sd_bus_wait(bus_, std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count());
    }
    return true;
}

bool MutterDesktop::Open(std::string& failure) {
    if (sd_bus_open_user(&bus_) < 0) {
        failure = "no session bus";
        return false;
    }
    if (!ReadLayout(monitors_)) {
        failure = "mutter's DisplayConfig did not tell the monitors";
        return false;
    }
    return StartStreams(failure);
}

bool MutterDesktop::StartStreams(std::string& failure) {
    sd_bus_message* reply = nullptr;
    if (!Call(kMutterRemote, "/org/gnome/Mutter/RemoteDesktop", kMutterRemote, "CreateSession", &reply, "")) {
        failure = "mutter would not create a remote desktop session";
        return false;
    }
    {
        Unref hold{reply};
        const char* path = nullptr;
        if (sd_bus_message_read(reply, "o", &path) < 0) return false;
        remoteSession_ = path;
    }
    char* id = nullptr;
    if (sd_bus_get_property_string(bus_, kMutterRemote, remoteSession_.c_str(), "org.gnome.Mutter.RemoteDesktop.Session",
                                   "SessionId", nullptr, &id) < 0) {
        failure = "the remote desktop session has no id";
        return false;
    }
    const std::string sessionId = id;
    std::free(id);
    reply = nullptr;
    if (!Call(kMutterCast, "/org/gnome/Mutter/ScreenCast", kMutterCast, "CreateSession", &reply, "a{sv}", 1,
              "remote-desktop-session-id", "s", sessionId.c_str())) {
        failure = "mutter would not create a screen cast session";
        return false;
    }
    {
        Unref hold{reply};
        const char* path = nullptr;
        if (sd_bus_message_read(reply, "o", &path) < 0) return false;
        castSession_ = path;
    }
    streamNodes_.assign(monitors_.size(), 0);
    for (size_t i = 0; i < monitors_.size(); ++i) {
        reply = nullptr;
        if (!Call(kMutterCast, castSession_.c_str(), "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor", &reply,
                  "sa{sv}", monitors_[i].connector.c_str(), 1, "cursor-mode", "u", kCursorEmbedded)) {
            failure = "mutter would not record monitor " + monitors_[i].connector;
            return false;
        }
        Unref hold{reply};
        const char* path = nullptr;
        if (sd_bus_message_read(reply, "o", &path) < 0) return false;
        streamPaths_.push_back(path);
        sd_bus_slot* slot = nullptr;
        auto onAdded = [](sd_bus_message* m, void* node, sd_bus_error*) -> int {
            sd_bus_message_read(m, "u", static_cast<uint32_t*>(node));
            return 0;
        };
        sd_bus_match_signal(bus_, &slot, kMutterCast, path, "org.gnome.Mutter.ScreenCast.Stream",
                            "PipeWireStreamAdded", onAdded, &streamNodes_[i]);
        slots_.push_back(slot);
    }
    if (!Call(kMutterRemote, remoteSession_.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr, "")) {
        failure = "mutter would not start the remote desktop session";
        return false;
    }
    bool all = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!all && std::chrono::steady_clock::now() < deadline) {
        all = true;
        for (uint32_t node : streamNodes_) all = all && node != 0;
        if (!all) {
            const bool never = false;
            Pump(std::chrono::milliseconds(50), never);
        }
    }
    if (!all) failure = "mutter's screen cast streams did not start";
    return all;
}

bool MutterDesktop::MovePointer(double x, double y) {
    for (size_t i = 0; i < monitors_.size(); ++i) {
        const Monitor& m = monitors_[i];
        if (x < m.x || y < m.y || x >= m.x + double(m.width) || y >= m.y + double(m.height)) continue;
        return Call(kMutterRemote, remoteSession_.c_str(), "org.gnome.Mutter.RemoteDesktop.Session",
                    "NotifyPointerMotionAbsolute", nullptr, "sdd", streamPaths_[i].c_str(), x - m.x, y - m.y);
    }
    return false;
}

bool MutterDesktop::Click(double x, double y) {
    const char* session = "org.gnome.Mutter.RemoteDesktop.Session";
    if (!MovePointer(x, y)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool pressed =
        Call(kMutterRemote, remoteSession_.c_str(), session, "NotifyPointerButton", nullptr, "ib", kLeftButton, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const bool released =
        Call(kMutterRemote, remoteSession_.c_str(), session, "NotifyPointerButton", nullptr, "ib", kLeftButton, 0);
    return pressed && released;
}

bool MutterDesktop::Key(uint32_t keysym) {
    const char* session = "org.gnome.Mutter.RemoteDesktop.Session";
    const bool pressed =
        Call(kMutterRemote, remoteSession_.c_str(), session, "NotifyKeyboardKeysym", nullptr, "ub", keysym, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool released =
        Call(kMutterRemote, remoteSession_.c_str(), session, "NotifyKeyboardKeysym", nullptr, "ub", keysym, 0);
    return pressed && released;
}

bool MutterDesktop::Keys(const std::vector<uint32_t>& keysyms) {
    const char* session = "org.gnome.Mutter.RemoteDesktop.Session";
    bool ok = true;
    for (const uint32_t keysym : keysyms) {
        ok = Call(kMutterRemote, remoteSession_.c_str(), session, "NotifyKeyboardKeysym", nullptr, "ub", keysym, 1) && ok;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) {
        ok = Call(kMutterRemote, remoteSession_.c_str(), session, "NotifyKeyboardKeysym", nullptr, "ub", *it, 0) && ok;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return ok;
}

bool MutterDesktop::CaptureMonitor(size_t index, Picture& picture) {
    const Monitor& m = monitors_[index];
    const std::vector<std::string> argv{"gst-launch-1.0", "-q", "pipewiresrc", "path=" + std::to_string(streamNodes_[index]),
                                        "num-buffers=1", "always-copy=true", "!", "videoconvert", "!",
                                        "video/x-raw,format=RGB", "!", "fdsink", "fd=1"};
    std::vector<uint8_t> bytes;
    if (!RunCapturing(argv, bytes, std::chrono::seconds(10))) return false;
    if (bytes.size() != size_t{m.width} * m.height * 3) return false;
    picture.width = m.width;
    picture.height = m.height;
    picture.rgb = std::move(bytes);
    return true;
}

bool MutterDesktop::Capture(Picture& picture) {
    if (CaptureOnce(picture)) return true;
    // Mutter ends its screen casts when it lays the monitors out anew.
    std::string failure;
    StopStreams();
    return ReadLayout(monitors_) && StartStreams(failure) && CaptureOnce(picture);
}

bool MutterDesktop::CaptureOnce(Picture& picture) {
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const Monitor& m : monitors_) {
        left = std::min(left, m.x);
        top = std::min(top, m.y);
        right = std::max(right, m.x + int32_t(m.width));
        bottom = std::max(bottom, m.y + int32_t(m.height));
    }
    if (monitors_.empty()) return false;
    picture.width = uint32_t(right - left);
    picture.height = uint32_t(bottom - top);
    picture.rgb.assign(size_t{picture.width} * picture.height * 3, 0);
    for (size_t i = 0; i < monitors_.size(); ++i) {
        Picture one;
        if (!CaptureMonitor(i, one)) return false;
        const Monitor& m = monitors_[i];
        for (uint32_t y = 0; y < one.height; ++y) {
            std::memcpy(&picture.rgb[(size_t(y + uint32_t(m.y - top)) * picture.width + uint32_t(m.x - left)) * 3],
                        one.At(0, y), size_t{one.width} * 3);
        }
    }
    return true;
}

bool MutterDesktop::Arrange(const std::vector<Monitor>& layout, std::string& failure) {
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus_, &call, kDisplayConfig, "/org/gnome/Mutter/DisplayConfig", kDisplayConfig,
                                       "ApplyMonitorsConfig") < 0) {
        return false;
    }
    Unref hold{call};
    int r = sd_bus_message_append(call, "uu", layoutSerial_, 1u);
    r = r < 0 ? r : sd_bus_message_open_container(call, SD_BUS_TYPE_ARRAY, "(iiduba(ssa{sv}))");
    for (size_t i = 0; r >= 0 && i < layout.size(); ++i) {
        const Monitor& m = layout[i];
        r = sd_bus_message_append(call, "(iiduba(ssa{sv}))", m.x, m.y, m.scale, m.transform, i == 0 ? 1 : 0, 1,
                                  m.connector.c_str(), m.mode.c_str(), 0);
    }
    r = r < 0 ? r : sd_bus_message_close_container(call);
    r = r < 0 ? r : sd_bus_message_append(call, "a{sv}", 0);
    if (r < 0) {
        failure = "could not build the monitor layout";
        return false;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call(bus_, call, 0, &error, &reply);
    if (r < 0) failure = std::string("mutter refused the layout: ") + (error.message ? error.message : "");
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    if (r < 0) return false;
    // Mutter takes a moment to apply it.
    std::vector<Monitor> now;
    for (int i = 0; i < 50; ++i) {
        if (ReadLayout(now) && now.size() == layout.size()) {
            bool same = true;
            for (size_t k = 0; k < now.size(); ++k) {
                same = same && now[k].x == layout[k].x && now[k].y == layout[k].y &&
                       now[k].transform == layout[k].transform;
            }
            if (same) {
                // Mutter ends the screen casts of monitors it lays out anew.
                monitors_ = now;
                StopStreams();
                return StartStreams(failure);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    failure = "mutter did not apply the layout";
    return false;
}

}  // namespace gnome_test
