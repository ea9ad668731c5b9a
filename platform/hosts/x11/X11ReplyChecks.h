// Whether a reply or event libxcb hands out holds what its counts promise.
// libxcb reads a reply by its length field alone (32 bytes and that many
// 4-byte units), and its accessors trust the counts inside: a server that
// lies about them would make the accessors read past the block. Every reply
// we read goes through ReplyFits before its first field is used.
#pragma once

#include <cstddef>
#include <cstdint>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace platform::x11 {

// Bytes libxcb holds for a reply: the 32 of every reply and its length field.
inline size_t ReplyBytes(const void* reply) {
    return 32 + size_t{static_cast<const xcb_generic_reply_t*>(reply)->length} * 4;
}

// A reply whose fields and lists lie inside its block.
template <typename Reply>
bool ReplyFits(const Reply& reply) {
    return sizeof(Reply) <= ReplyBytes(&reply);
}
bool ReplyFits(const xcb_query_colors_reply_t& reply);
bool ReplyFits(const xcb_get_atom_name_reply_t& reply);
bool ReplyFits(const xcb_xfixes_get_cursor_image_reply_t& reply);
bool ReplyFits(const xcb_randr_get_monitors_reply_t& reply);
bool ReplyFits(const xcb_randr_get_screen_resources_current_reply_t& reply);
bool ReplyFits(const xcb_randr_get_output_info_reply_t& reply);
bool ReplyFits(const xcb_randr_get_crtc_info_reply_t& reply);

// A generic event (length field, and the 4 bytes libxcb puts in for the full
// sequence number) long enough for the event type `Event`.
template <typename Event>
bool GenericEventFits(const xcb_ge_generic_event_t& event) {
    return sizeof(Event) <= 36 + size_t{event.length} * 4;
}

}  // namespace platform::x11
