#include "X11ReplyChecks.h"

namespace platform::x11 {

namespace {

// Lists after a reply's fixed part, each of `count` items of `size` bytes,
// one after the other, every one padded to four bytes.
class ListWalk {
public:
    // Only for a reply whose fixed part fits: its counts are read before
    // the walk begins.
    template <typename Reply>
    explicit ListWalk(const Reply& reply) : available_(ReplyBytes(&reply)), used_(sizeof(Reply)) {}
    ListWalk& Then(size_t count, size_t size) {
        const size_t bytes = (count * size + 3) / 4 * 4;
        fits_ = fits_ && bytes <= available_ - used_;
        if (fits_) used_ += bytes;
        return *this;
    }
    bool Fits() const { return fits_; }

private:
    size_t available_;
    size_t used_;
    bool fits_ = true;
};

template <typename Reply>
bool FixedPartFits(const Reply& reply) {
    return sizeof(Reply) <= ReplyBytes(&reply);
}

}  // namespace

bool ReplyFits(const xcb_query_colors_reply_t& reply) {
    if (!FixedPartFits(reply)) return false;
    return ListWalk(reply).Then(reply.colors_len, sizeof(xcb_rgb_t)).Fits();
}

bool ReplyFits(const xcb_get_atom_name_reply_t& reply) {
    if (!FixedPartFits(reply)) return false;
    return ListWalk(reply).Then(reply.name_len, 1).Fits();
}

bool ReplyFits(const xcb_xfixes_get_cursor_image_reply_t& reply) {
    if (!FixedPartFits(reply)) return false;
    return ListWalk(reply).Then(size_t{reply.width} * reply.height, 4).Fits();
}

bool ReplyFits(const xcb_randr_get_monitors_reply_t& reply) {
    if (!FixedPartFits(reply)) return false;
    // Each monitor's outputs follow it; its count is inside the block only
    // once the monitor's fixed part is.
    const auto* at = reinterpret_cast<const uint8_t*>(&reply + 1);
    const auto* end = reinterpret_cast<const uint8_t*>(&reply) + ReplyBytes(&reply);
    for (uint32_t i = 0; i < reply.nMonitors; ++i) {
        if (size_t(end - at) < sizeof(xcb_randr_monitor_info_t)) return false;
        const auto& monitor = *reinterpret_cast<const xcb_randr_monitor_info_t*>(at);
        const size_t bytes = sizeof(xcb_randr_monitor_info_t) + size_t{monitor.nOutput} * 4;
        if (size_t(end - at) < bytes) return false;
        at += bytes;
    }
    return true;
}

bool ReplyFits(const xcb_randr_get_screen_resources_current_reply_t& reply) {
    if (!FixedPartFits(reply)) return false;
    return ListWalk(reply)
        .Then(reply.num_crtcs, 4)
        .Then(reply.num_outputs, 4)
        .Then(reply.num_modes, sizeof(xcb_randr_mode_info_t))
        .Then(reply.names_len, 1)
        .Fits();
}

bool ReplyFits(const xcb_randr_get_output_info_reply_t& reply) {
    if (!FixedPartFits(reply)) return false;
    return ListWalk(reply)
        .Then(reply.num_crtcs, 4)
        .Then(reply.num_modes, 4)
        .Then(reply.num_clones, 4)
        .Then(reply.name_len, 1)
        .Fits();
}

bool ReplyFits(const xcb_randr_get_crtc_info_reply_t& reply) {
    if (!FixedPartFits(reply)) return false;
    return ListWalk(reply).Then(reply.num_outputs, 4).Then(reply.num_possible_outputs, 4).Fits();
}

}  // namespace platform::x11
