#include "X11Monitors.h"

#include <cmath>

#include <xcb/randr.h>

#include "X11MonitorLayout.h"
#include "X11Reply.h"
#include "hosts/toolkit/TextEncoding.h"

namespace platform::x11 {

namespace {

uint32_t RefreshOf(const xcb_randr_get_screen_resources_current_reply_t& resources, xcb_randr_mode_t mode) {
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(&resources);
    const int count = xcb_randr_get_screen_resources_current_modes_length(&resources);
    for (int i = 0; i < count; ++i) {
        const xcb_randr_mode_info_t& info = modes[i];
        if (info.id != mode || info.htotal == 0 || info.vtotal == 0) continue;
        return static_cast<uint32_t>(std::lround(double(info.dot_clock) / (double(info.htotal) * info.vtotal)));
    }
    return 0;
}

}  // namespace

std::vector<HostOutputDesc> ReadOutputs(X11Connection& x, bool* refreshKnown) {
    if (refreshKnown != nullptr) *refreshKnown = false;
    xcb_connection_t* c = x.Get();
    const bool monitors = x.Extensions().randrMonitors;
    auto geometryCookie = xcb_get_geometry(c, x.Root());
    xcb_randr_get_monitors_cookie_t monitorsCookie{};
    xcb_randr_get_screen_resources_current_cookie_t resourcesCookie{};
    if (monitors) {
        monitorsCookie = xcb_randr_get_monitors(c, x.Root(), 1);
        resourcesCookie = xcb_randr_get_screen_resources_current(c, x.Root());
    }
    auto geometry = TakeReply(xcb_get_geometry_reply, c, geometryCookie);
    XcbPtr<xcb_randr_get_monitors_reply_t> monitorList;
    XcbPtr<xcb_randr_get_screen_resources_current_reply_t> resources;
    if (monitors) {
        monitorList = TakeReply(xcb_randr_get_monitors_reply, c, monitorsCookie);
        resources = TakeReply(xcb_randr_get_screen_resources_current_reply, c, resourcesCookie);
    }
    if (!geometry) return {};

    // Names and the output behind each monitor, all asked for before any is read.
    struct Pending {
        X11Monitor monitor;
        xcb_get_atom_name_cookie_t name{};
        bool hasOutput = false;
        xcb_randr_get_output_info_cookie_t output{};
        xcb_randr_get_crtc_info_cookie_t crtc{};
        bool hasCrtc = false;
    };
    std::vector<Pending> pending;
    if (monitorList) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitorList.get()); it.rem > 0;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t& info = *it.data;
            Pending entry;
            entry.monitor.x = info.x;
            entry.monitor.y = info.y;
            entry.monitor.width = info.width;
            entry.monitor.height = info.height;
            entry.monitor.primary = info.primary != 0;
            entry.name = xcb_get_atom_name(c, info.name);
            if (resources && xcb_randr_monitor_info_outputs_length(&info) > 0) {
                entry.hasOutput = true;
                entry.output = xcb_randr_get_output_info(c, xcb_randr_monitor_info_outputs(&info)[0],
                                                         resources->config_timestamp);
            }
            pending.push_back(entry);
        }
    }
    for (Pending& entry : pending) {
        if (auto name = TakeReply(xcb_get_atom_name_reply, c, entry.name)) {
            entry.monitor.name = toolkit::FromUtf8(std::string_view(xcb_get_atom_name_name(name.get()),
                                                           xcb_get_atom_name_name_length(name.get())));
        }
        if (!entry.hasOutput) continue;
        auto output = TakeReply(xcb_randr_get_output_info_reply, c, entry.output);
        if (output && output->crtc != XCB_NONE) {
            entry.hasCrtc = true;
            entry.crtc = xcb_randr_get_crtc_info(c, output->crtc, resources->config_timestamp);
        }
    }
    std::vector<X11Monitor> found;
    for (Pending& entry : pending) {
        if (entry.hasCrtc) {
            if (auto crtc = TakeReply(xcb_randr_get_crtc_info_reply, c, entry.crtc)) {
                entry.monitor.refreshHz = RefreshOf(*resources, crtc->mode);
                if (refreshKnown != nullptr && entry.monitor.refreshHz != 0) *refreshKnown = true;
            }
        }
        found.push_back(std::move(entry.monitor));
    }
    return ArrangeMonitors(std::move(found), geometry->width, geometry->height);
}

}  // namespace platform::x11
