// What the end-to-end tests and the nested-picture benchmark do on a private
// X screen with a connection of their own: paint a wallpaper, find where a
// window is, read pixels back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include "StretchedImageMatch.h"

namespace x11e2e {

// An XCB reply, freed with it.
template <typename Reply>
struct Freed {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, Freed<Reply>>;

// Solid blocks of 128 x 96 over the whole root background, no two
// neighbours alike; each `variant` gives every block another colour. No
// colour is near red or yellow. Not waited for: the caller syncs.
void PaintBlockWallpaper(xcb_connection_t* x, const xcb_screen_t& screen, uint32_t variant);
// The side of the pointer SetTwoColourRootPointer makes.
inline constexpr int32_t kPointerSize = 32;

// The root window's pointer: 32 x 32, hot spot at its top-left corner, the
// top half red and the bottom half yellow. Not waited for either.
void SetTwoColourRootPointer(xcb_connection_t* x, const xcb_screen_t& screen);
// The window's area in root coordinates; empty when it is gone.
Area WindowArea(xcb_connection_t* x, xcb_window_t window, xcb_window_t root);
// The mapped top-level window whose _NET_WM_PID is `pid`; none when there is none.
xcb_window_t WindowOfProcess(xcb_connection_t* x, xcb_window_t root, uint32_t pid);
// `area` of `drawable` as 0x00RRGGBB words; empty when it cannot be read.
PixelImage ReadImage(xcb_connection_t* x, xcb_drawable_t drawable, const Area& area);

}  // namespace x11e2e
