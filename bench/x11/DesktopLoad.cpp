// Desktop load for the viewer comparison, and the probe that measures it.
//   x11_desktop_load --display :N --mode idle|area|full|place --seconds S
//                    [--viewer WxH] [--desktop WxH] [--at XxY]
// area: a 128x128 square at (64, 64) repainted in a new colour at 30 Hz;
// full: the whole root repainted in a new colour at 60 Hz. With --viewer the
// probe finds the one mapped top-level window of that size and watches, in
// it, the spot that mirrors the changed area: for every change, the time
// until the viewer shows its colour. place: moves that window to --at (by
// default the bottom-right quarter of the desktop), for viewers that cannot
// be told where to open, and ends. Otherwise prints one line:
//   changes <n> shown <m> fps <f> latency_median_ms <a> latency_p95_ms <b>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "ChangeLatencies.h"

namespace {

using bench_support::ChangeLatencies;
using Clock = ChangeLatencies::Clock;

struct Options {
    std::string display;
    std::string mode = "idle";
    double seconds = 10;
    uint32_t viewerWidth = 0;
    uint32_t viewerHeight = 0;
    uint32_t desktopWidth = 1920;
    uint32_t desktopHeight = 1080;
    bool placeGiven = false;
    uint32_t placeX = 0;
    uint32_t placeY = 0;
};

bool ParseSize(const char* text, uint32_t& width, uint32_t& height) {
    return std::sscanf(text, "%ux%u", &width, &height) == 2;
}

// The one mapped child of the root with the viewer's size, or none.
xcb_window_t FindViewer(xcb_connection_t* c, xcb_window_t root, uint32_t width, uint32_t height) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (tree == nullptr) return XCB_NONE;
    xcb_window_t found = XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_NONE; ++i) {
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry->width == width &&
            geometry->height == height) {
            found = children[i];
        }
        std::free(attributes);
        std::free(geometry);
    }
    std::free(tree);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--display") options.display = argv[i + 1];
        else if (option == "--mode") options.mode = argv[i + 1];
        else if (option == "--seconds") options.seconds = std::atof(argv[i + 1]);
        else if (option == "--viewer") ParseSize(argv[i + 1], options.viewerWidth, options.viewerHeight);
        else if (option == "--desktop") ParseSize(argv[i + 1], options.desktopWidth, options.desktopHeight);
        else if (option == "--at") options.placeGiven = ParseSize(argv[i + 1], options.placeX, options.placeY);
    }
    xcb_connection_t* c = xcb_connect(options.display.empty() ? nullptr : options.display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = screen->root;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc, root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);

    if (options.mode == "place") {
        const xcb_window_t viewer = FindViewer(c, root, options.viewerWidth, options.viewerHeight);
        const uint32_t at[] = {options.placeGiven ? options.placeX : options.desktopWidth / 2,
                               options.placeGiven ? options.placeY : options.desktopHeight / 2};
        if (viewer != XCB_NONE) xcb_configure_window(c, viewer, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
        return viewer != XCB_NONE ? 0 : 1;
    }
    const bool full = options.mode == "full";
    const bool area = options.mode == "area";
    const auto period = std::chrono::microseconds(full ? 16'667 : 33'333);
    const xcb_rectangle_t changed = full ? xcb_rectangle_t{0, 0, uint16_t(options.desktopWidth), uint16_t(options.desktopHeight)}
                                         : xcb_rectangle_t{64, 64, 128, 128};

    // Where, on the root, the viewer shows the middle of the changed area.
    bool probing = false;
    int16_t probeX = 0;
    int16_t probeY = 0;
    if ((full || area) && options.viewerWidth != 0) {
        const xcb_window_t viewer = FindViewer(c, root, options.viewerWidth, options.viewerHeight);
        if (viewer != XCB_NONE) {
            auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, viewer, root, 0, 0), nullptr);
            // For full-screen changes: a spot the viewer's own image does not cover.
            const uint32_t desktopX = full ? 32 : changed.x + changed.width / 2;
            const uint32_t desktopY = full ? 32 : changed.y + changed.height / 2;
            probeX = static_cast<int16_t>(at->dst_x + desktopX * options.viewerWidth / options.desktopWidth);
            probeY = static_cast<int16_t>(at->dst_y + desktopY * options.viewerHeight / options.desktopHeight);
            std::free(at);
            probing = true;
        } else {
            std::fprintf(stderr, "no viewer window of %ux%u\n", options.viewerWidth, options.viewerHeight);
        }
    }

    ChangeLatencies record;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    auto next = start;
    while (Clock::now() < end) {
        if (!full && !area) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (Clock::now() >= next) {
            next += period;
            const uint32_t colour = record.NextColour();
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
            xcb_poly_fill_rectangle(c, root, gc, 1, &changed);
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            record.Painted();
        }
        if (!probing) {
            std::this_thread::sleep_until(next);
            continue;
        }
        auto* pixel = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, probeX, probeY, 1, 1, ~0u),
                                          nullptr);
        uint32_t seen = 0;
        if (pixel != nullptr) std::memcpy(&seen, xcb_get_image_data(pixel), 4);
        std::free(pixel);
        record.Seen(seen & 0xFFFFFF);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    record.Print(start);
    xcb_disconnect(c);
    return 0;
}
