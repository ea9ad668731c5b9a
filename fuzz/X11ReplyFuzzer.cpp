// libFuzzer entry: the first byte picks a reply we read with variable parts,
// the rest is its block, made as long as its length field says (as libxcb
// keeps it). Whatever ReplyFits accepts is read through libxcb's accessors,
// every list to its end: none of it may leave the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <xcb/present.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "hosts/x11/X11ReplyChecks.h"

namespace {

using platform::x11::ReplyFits;

uint32_t Sum(const void* from, size_t bytes) {
    uint32_t sum = 0;
    const auto* at = static_cast<const uint8_t*>(from);
    for (size_t i = 0; i < bytes; ++i) sum += at[i];
    return sum;
}

template <typename Reply>
const Reply* As(const std::vector<uint8_t>& block) {
    return reinterpret_cast<const Reply*>(block.data());
}

uint32_t Read(uint8_t kind, const std::vector<uint8_t>& block) {
    switch (kind % 8) {
        case 0: {
            const auto* r = As<xcb_query_colors_reply_t>(block);
            if (!ReplyFits(*r)) return 0;
            return Sum(xcb_query_colors_colors(r), size_t(xcb_query_colors_colors_length(r)) * sizeof(xcb_rgb_t));
        }
        case 1: {
            const auto* r = As<xcb_get_atom_name_reply_t>(block);
            if (!ReplyFits(*r)) return 0;
            return Sum(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r)));
        }
        case 2: {
            const auto* r = As<xcb_xfixes_get_cursor_image_reply_t>(block);
            if (!ReplyFits(*r)) return 0;
            return Sum(xcb_xfixes_get_cursor_image_cursor_image(r),
                       size_t(xcb_xfixes_get_cursor_image_cursor_image_length(r)) * 4);
        }
        case 3: {
            const auto* r = As<xcb_randr_get_monitors_reply_t>(block);
            if (!ReplyFits(*r)) return 0;
            uint32_t sum = 0;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
                sum += it.data->width;
                sum += Sum(xcb_randr_monitor_info_outputs(it.data),
                           size_t(xcb_randr_monitor_info_outputs_length(it.data)) * 4);
            }
            return sum;
        }
        case 4: {
            const auto* r = As<xcb_randr_get_screen_resources_current_reply_t>(block);
            if (!ReplyFits(*r)) return 0;
            return Sum(xcb_randr_get_screen_resources_current_crtcs(r),
                       size_t(xcb_randr_get_screen_resources_current_crtcs_length(r)) * 4) +
                   Sum(xcb_randr_get_screen_resources_current_outputs(r),
                       size_t(xcb_randr_get_screen_resources_current_outputs_length(r)) * 4) +
                   Sum(xcb_randr_get_screen_resources_current_modes(r),
                       size_t(xcb_randr_get_screen_resources_current_modes_length(r)) *
                           sizeof(xcb_randr_mode_info_t)) +
                   Sum(xcb_randr_get_screen_resources_current_names(r),
                       size_t(xcb_randr_get_screen_resources_current_names_length(r)));
        }
        case 5: {
            const auto* r = As<xcb_randr_get_output_info_reply_t>(block);
            if (!ReplyFits(*r)) return 0;
            return r->crtc +
                   Sum(xcb_randr_get_output_info_crtcs(r), size_t(xcb_randr_get_output_info_crtcs_length(r)) * 4) +
                   Sum(xcb_randr_get_output_info_modes(r), size_t(xcb_randr_get_output_info_modes_length(r)) * 4) +
                   Sum(xcb_randr_get_output_info_clones(r), size_t(xcb_randr_get_output_info_clones_length(r)) * 4) +
                   Sum(xcb_randr_get_output_info_name(r), size_t(xcb_randr_get_output_info_name_length(r)));
        }
        case 6: {
            const auto* r = As<xcb_randr_get_crtc_info_reply_t>(block);
            if (!ReplyFits(*r)) return 0;
            return r->mode +
                   Sum(xcb_randr_get_crtc_info_outputs(r), size_t(xcb_randr_get_crtc_info_outputs_length(r)) * 4) +
                   Sum(xcb_randr_get_crtc_info_possible(r), size_t(xcb_randr_get_crtc_info_possible_length(r)) * 4);
        }
        default: {
            // A generic event as libxcb keeps it: 32 bytes, the full
            // sequence number, then the rest its length field gives.
            const auto* e = As<xcb_ge_generic_event_t>(block);
            if (!platform::x11::GenericEventFits<xcb_present_complete_notify_event_t>(*e)) return 0;
            const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(e);
            return static_cast<uint32_t>(complete->msc + complete->ust);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 + 32) return 0;
    const uint8_t kind = data[0];
    const size_t units = (size - 1 - 32) / 4;
    const bool event = kind % 8 == 7;
    // An event's block has the 4 bytes of the full sequence number as well.
    std::vector<uint8_t> block(data + 1, data + 1 + 32 + units * 4);
    if (event) block.insert(block.begin() + 32, 4, 0);
    const auto length = static_cast<uint32_t>(units);
    std::memcpy(block.data() + 4, &length, 4);
    return Read(kind, block) == 0xFFFFFFFF ? 1 : 0;
}
