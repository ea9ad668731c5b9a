#include "X11LayoutWatch.h"

#include <xcb/randr.h>

namespace platform::x11 {

xcb_void_cookie_t WatchLayout(X11Connection& connection) {
    xcb_connection_t* c = connection.Get();
    if (connection.Extensions().randr) {
        xcb_randr_select_input(c, connection.Root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
    }
    // Event masks on the root are per client: this takes nothing from others.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    return xcb_change_window_attributes_checked(c, connection.Root(), XCB_CW_EVENT_MASK, &mask);
}

bool IsLayoutNotice(const X11Connection& connection, const xcb_generic_event_t& event) {
    const uint8_t type = event.response_type & 0x7F;
    if (type == XCB_CONFIGURE_NOTIFY) {
        return reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == connection.Root();
    }
    const X11Extensions& extensions = connection.Extensions();
    return extensions.randr && (type == extensions.randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                type == extensions.randrFirstEvent + XCB_RANDR_NOTIFY);
}

}  // namespace platform::x11
