// Replies whose counts promise more than their block holds are refused
// before any accessor reads past it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include <xcb/present.h>

#include "hosts/x11/X11ReplyChecks.h"

namespace {

using platform::x11::ReplyFits;

// A reply block as libxcb keeps it: 32 bytes and `extraUnits` 4-byte units,
// its length field saying so, then filled in by `fill`.
template <typename Reply>
bool Fits(uint32_t extraUnits, const std::function<void(Reply&, uint8_t*)>& fill) {
    const size_t bytes = 32 + size_t{extraUnits} * 4;
    std::vector<uint8_t> filling(std::max(bytes, sizeof(Reply) + 64));
    auto& reply = *reinterpret_cast<Reply*>(filling.data());
    reply.length = extraUnits;
    fill(reply, filling.data());
    // The block itself is exactly as long as libxcb would make it.
    const std::vector<uint8_t> block(filling.begin(), filling.begin() + long(bytes));
    return ReplyFits(*reinterpret_cast<const Reply*>(block.data()));
}

TEST(ReplyChecks, EveryCountIsHeldAgainstTheBlock) {
    using Colors = xcb_query_colors_reply_t;
    EXPECT_TRUE(Fits<Colors>(4, [](Colors& r, uint8_t*) { r.colors_len = 2; }));
    EXPECT_FALSE(Fits<Colors>(4, [](Colors& r, uint8_t*) { r.colors_len = 3; }));

    using Atom = xcb_get_atom_name_reply_t;
    EXPECT_TRUE(Fits<Atom>(2, [](Atom& r, uint8_t*) { r.name_len = 8; }));
    EXPECT_FALSE(Fits<Atom>(2, [](Atom& r, uint8_t*) { r.name_len = 9; }));

    using Cursor = xcb_xfixes_get_cursor_image_reply_t;
    EXPECT_TRUE(Fits<Cursor>(16, [](Cursor& r, uint8_t*) { r.width = 4; r.height = 4; }));
    EXPECT_FALSE(Fits<Cursor>(16, [](Cursor& r, uint8_t*) { r.width = 64; r.height = 64; }));

    // Monitors: each one's outputs follow it.
    using Monitors = xcb_randr_get_monitors_reply_t;
    const auto oneMonitor = [](uint16_t outputs) {
        return [outputs](Monitors& r, uint8_t* base) {
            r.nMonitors = 1;
            xcb_randr_monitor_info_t info{};
            info.nOutput = outputs;
            std::memcpy(base + 32, &info, sizeof info);
        };
    };
    EXPECT_TRUE(Fits<Monitors>(7, oneMonitor(1)));
    EXPECT_FALSE(Fits<Monitors>(7, oneMonitor(2)));
    EXPECT_FALSE(Fits<Monitors>(7, [](Monitors& r, uint8_t*) { r.nMonitors = 2; }));

    using Resources = xcb_randr_get_screen_resources_current_reply_t;
    EXPECT_TRUE(Fits<Resources>(10, [](Resources& r, uint8_t*) { r.num_modes = 1; r.num_crtcs = 2; }));
    EXPECT_FALSE(Fits<Resources>(10, [](Resources& r, uint8_t*) { r.num_modes = 1; r.names_len = 9; }));

    // A fixed part longer than 32 bytes needs its length too.
    using Output = xcb_randr_get_output_info_reply_t;
    EXPECT_FALSE(Fits<Output>(0, [](Output&, uint8_t*) {}));
    EXPECT_TRUE(Fits<Output>(1, [](Output&, uint8_t*) {}));
    EXPECT_FALSE(Fits<Output>(2, [](Output& r, uint8_t*) { r.num_crtcs = 1; r.name_len = 1; }));

    using Crtc = xcb_randr_get_crtc_info_reply_t;
    EXPECT_FALSE(Fits<Crtc>(1, [](Crtc& r, uint8_t*) { r.num_outputs = 1; r.num_possible_outputs = 1; }));
}

TEST(ReplyChecks, AGenericEventMustBeLongEnoughForItsType) {
    xcb_ge_generic_event_t event{};
    event.length = 0;  // 36 bytes: too short for a completion's 44
    EXPECT_FALSE(platform::x11::GenericEventFits<xcb_present_complete_notify_event_t>(event));
    EXPECT_TRUE(platform::x11::GenericEventFits<xcb_present_idle_notify_event_t>(event));
    event.length = 2;
    EXPECT_TRUE(platform::x11::GenericEventFits<xcb_present_complete_notify_event_t>(event));
}

}  // namespace
