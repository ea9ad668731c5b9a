#include "PortalResults.h"

#include <cstdlib>
#include <cstring>

#include "RestoreTokenStore.h"

namespace platform::portal {

namespace {

// The largest side a stream may claim (that of the largest texture a device
// makes), the farthest place from the origin, and the most streams taken:
// values beyond are no desktop's and would only overflow sums later.
constexpr int32_t kMaxSide = 16384;
constexpr int32_t kMaxPlace = 1 << 24;
constexpr size_t kMaxStreams = 16;

// Reads a variant holding one string or object path.
bool ReadStringVariant(sd_bus_message* m, std::string& value) {
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, &type, &contents) <= 0 || type != SD_BUS_TYPE_VARIANT || contents == nullptr) {
        return false;
    }
    const char kind = contents[0];
    if ((kind != SD_BUS_TYPE_STRING && kind != SD_BUS_TYPE_OBJECT_PATH) || contents[1] != '\0') return false;
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, contents) < 0) return false;
    const char* text = nullptr;
    if (sd_bus_message_read_basic(m, kind, &text) < 0 || text == nullptr) return false;
    value = text;
    return sd_bus_message_exit_container(m) >= 0;
}

// A variant of signature "(ii)"; anything else is skipped and reported as absent.
bool ReadPairVariant(sd_bus_message* m, bool& present, int32_t& first, int32_t& second) {
    present = false;
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, "(ii)") <= 0) {
        return sd_bus_message_skip(m, "v") >= 0;
    }
    if (sd_bus_message_read(m, "(ii)", &first, &second) < 0) return false;
    present = true;
    return sd_bus_message_exit_container(m) >= 0;
}

bool ReadUintVariant(sd_bus_message* m, uint32_t& value) {
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, "u") <= 0) {
        return sd_bus_message_skip(m, "v") >= 0;
    }
    if (sd_bus_message_read(m, "u", &value) < 0) return false;
    return sd_bus_message_exit_container(m) >= 0;
}

// Walks an a{sv}: `readValue(key)` reads (or skips) the variant of each entry.
template <typename ReadValue>
bool ReadDictionary(sd_bus_message* m, ReadValue readValue) {
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}") < 0) return false;
    for (;;) {
        const int entered = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv");
        if (entered < 0) return false;
        if (entered == 0) break;
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0 || key == nullptr) return false;
        if (!readValue(key) || sd_bus_message_exit_container(m) < 0) return false;
    }
    return sd_bus_message_exit_container(m) >= 0;
}

bool ReadStreamProperties(sd_bus_message* m, PortalStream& stream) {
    return ReadDictionary(m, [&](const char* key) {
        if (std::strcmp(key, "position") == 0) {
            const bool ok = ReadPairVariant(m, stream.hasPosition, stream.x, stream.y);
            if (stream.hasPosition && (std::abs(int64_t{stream.x}) > kMaxPlace || std::abs(int64_t{stream.y}) > kMaxPlace)) {
                stream.hasPosition = false;
            }
            return ok;
        }
        if (std::strcmp(key, "size") == 0) {
            const bool ok = ReadPairVariant(m, stream.hasSize, stream.width, stream.height);
            if (stream.hasSize && (stream.width <= 0 || stream.height <= 0 || stream.width > kMaxSide ||
                                   stream.height > kMaxSide)) {
                stream.hasSize = false;
            }
            return ok;
        }
        if (std::strcmp(key, "source_type") == 0) return ReadUintVariant(m, stream.sourceType);
        if (std::strcmp(key, "id") == 0) return ReadStringVariant(m, stream.id);
        return sd_bus_message_skip(m, "v") >= 0;
    });
}

bool ReadStreams(sd_bus_message* m, std::vector<PortalStream>& streams) {
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, "a(ua{sv})") <= 0) return false;
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(ua{sv})") < 0) return false;
    for (;;) {
        const int entered = sd_bus_message_enter_container(m, SD_BUS_TYPE_STRUCT, "ua{sv}");
        if (entered < 0) return false;
        if (entered == 0) break;
        PortalStream stream;
        if (sd_bus_message_read(m, "u", &stream.nodeId) < 0) return false;
        if (!ReadStreamProperties(m, stream)) return false;
        if (sd_bus_message_exit_container(m) < 0) return false;
        if (streams.size() < kMaxStreams) streams.push_back(std::move(stream));
    }
    if (sd_bus_message_exit_container(m) < 0) return false;
    return sd_bus_message_exit_container(m) >= 0;
}

}  // namespace

bool ReadPortalResults(sd_bus_message* m, PortalResults& results) {
    return ReadDictionary(m, [&](const char* key) {
        if (std::strcmp(key, "session_handle") == 0) return ReadStringVariant(m, results.sessionHandle);
        if (std::strcmp(key, "streams") == 0) return ReadStreams(m, results.streams);
        if (std::strcmp(key, "restore_token") == 0) {
            // A token we could not keep is as good as none.
            const bool ok = ReadStringVariant(m, results.restoreToken);
            if (!IsPlausibleToken(results.restoreToken)) results.restoreToken.clear();
            return ok;
        }
        return sd_bus_message_skip(m, "v") >= 0;
    });
}

}  // namespace platform::portal
