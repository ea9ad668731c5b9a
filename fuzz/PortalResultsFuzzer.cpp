// libFuzzer entry: the a{sv} of a portal response, built from the input by a
// small grammar (keys the portal uses and others, each with a value of any
// type, streams with property dictionaries of any shape), then read as the
// session reads it. The reader may refuse, never crash or read astray; what
// it accepts stays in range.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <systemd/sd-bus.h>

#include "hosts/portal/PortalResults.h"

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t Word() { return uint32_t(Byte()) | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16 | uint32_t(Byte()) << 24; }
    std::string Text() {
        std::string text;
        for (uint8_t n = Byte() % 24; n > 0; --n) text += static_cast<char>(Byte());
        return text;
    }
    bool More() const { return at_ < size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

const char* const kKeys[] = {"session_handle", "streams", "restore_token", "position", "size",
                             "source_type",   "id",      "mapping_id",    ""};

int AppendDictionary(sd_bus_message* m, Input& in, int depth);

// One variant of a type the input picks.
int AppendVariant(sd_bus_message* m, Input& in, int depth) {
    switch (in.Byte() % 10) {
        case 0: {
            std::string text = in.Text();
            for (char& c : text) c = c == '\0' ? 'x' : c;
            return sd_bus_message_append(m, "v", "s", text.c_str());
        }
        case 1:
            return sd_bus_message_append(m, "v", "o", in.Byte() % 2 ? "/org/freedesktop/portal/desktop/session/a" : "/");
        case 2:
            return sd_bus_message_append(m, "v", "u", in.Word());
        case 3:
            return sd_bus_message_append(m, "v", "i", static_cast<int32_t>(in.Word()));
        case 4:
            return sd_bus_message_append(m, "v", "(ii)", static_cast<int32_t>(in.Word()), static_cast<int32_t>(in.Word()));
        case 5:
            return sd_bus_message_append(m, "v", "b", in.Byte() % 2);
        case 6:
            return sd_bus_message_append(m, "v", "(iii)", 1, 2, 3);
        case 7: {
            if (depth > 2) return sd_bus_message_append(m, "v", "u", 0u);
            int r = sd_bus_message_open_container(m, SD_BUS_TYPE_VARIANT, "a(ua{sv})");
            if (r >= 0) r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "(ua{sv})");
            for (uint8_t n = in.Byte() % 20; r >= 0 && n > 0; --n) {
                r = sd_bus_message_open_container(m, SD_BUS_TYPE_STRUCT, "ua{sv}");
                if (r >= 0) r = sd_bus_message_append(m, "u", in.Word());
                if (r >= 0) r = AppendDictionary(m, in, depth + 1);
                if (r >= 0) r = sd_bus_message_close_container(m);
            }
            if (r >= 0) r = sd_bus_message_close_container(m);
            if (r >= 0) r = sd_bus_message_close_container(m);
            return r;
        }
        case 8: {
            if (depth > 2) return sd_bus_message_append(m, "v", "u", 0u);
            int r = sd_bus_message_open_container(m, SD_BUS_TYPE_VARIANT, "a{sv}");
            if (r >= 0) r = AppendDictionary(m, in, depth + 1);
            if (r >= 0) r = sd_bus_message_close_container(m);
            return r;
        }
        default:
            return sd_bus_message_append(m, "v", "ay", 3, 1, 2, 3);
    }
}

int AppendDictionary(sd_bus_message* m, Input& in, int depth) {
    int r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{sv}");
    for (uint8_t n = in.Byte() % 8; r >= 0 && n > 0 && in.More(); --n) {
        r = sd_bus_message_open_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", kKeys[in.Byte() % std::size(kKeys)]);
        if (r >= 0) r = AppendVariant(m, in, depth);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

sd_bus* Bus() {
    // Messages need a bus that has begun to open; it never has to finish.
    static sd_bus* bus = [] {
        int pair[2];
        sd_bus* made = nullptr;
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 || sd_bus_new(&made) < 0 ||
            sd_bus_set_fd(made, pair[0], pair[0]) < 0 || sd_bus_start(made) < 0) {
            std::abort();
        }
        return made;
    }();
    return bus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(Bus(), &m, "/org/freedesktop/portal/desktop/request/a", "org.freedesktop.portal.Request",
                                  "Response") < 0) {
        std::abort();
    }
    int r = sd_bus_message_append(m, "u", 0u);
    if (r >= 0) r = AppendDictionary(m, in, 0);
    if (r >= 0 && sd_bus_message_seal(m, 1, 0) >= 0 && sd_bus_message_rewind(m, 1) >= 0 &&
        sd_bus_message_skip(m, "u") >= 0) {
        platform::portal::PortalResults results;
        if (platform::portal::ReadPortalResults(m, results)) {
            if (results.streams.size() > 16) std::abort();
            for (const auto& stream : results.streams) {
                if (stream.hasSize && (stream.width <= 0 || stream.width > 16384 || stream.height <= 0)) std::abort();
            }
        }
    }
    sd_bus_message_unref(m);
    return 0;
}
