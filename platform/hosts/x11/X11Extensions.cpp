#include "X11Extensions.h"

#include <xcb/bigreq.h>
#include <xcb/damage.h>
#include <xcb/present.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include "X11Reply.h"

namespace platform::x11 {

namespace {

bool Present(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
    return data != nullptr && data->present;
}

}  // namespace

void AskForExtensions(xcb_connection_t* connection) {
    xcb_extension_t* all[] = {&xcb_shm_id,   &xcb_damage_id,  &xcb_xfixes_id,      &xcb_randr_id,
                              &xcb_input_id, &xcb_present_id, &xcb_big_requests_id};
    for (xcb_extension_t* extension : all) xcb_prefetch_extension_data(connection, extension);
}

X11Extensions QueryExtensions(xcb_connection_t* connection) {
    X11Extensions result;

    const bool hasShm = Present(connection, &xcb_shm_id);
    const bool hasDamage = Present(connection, &xcb_damage_id);
    const bool hasXfixes = Present(connection, &xcb_xfixes_id);
    const bool hasRandr = Present(connection, &xcb_randr_id);
    const bool hasInput = Present(connection, &xcb_input_id);
    const bool hasPresent = Present(connection, &xcb_present_id);

    // XFIXES goes first: DAMAGE regions are XFIXES regions.
    xcb_xfixes_query_version_cookie_t xfixesCookie{};
    if (hasXfixes) xfixesCookie = xcb_xfixes_query_version(connection, 5, 0);
    xcb_shm_query_version_cookie_t shmCookie{};
    if (hasShm) shmCookie = xcb_shm_query_version(connection);
    xcb_damage_query_version_cookie_t damageCookie{};
    if (hasDamage) damageCookie = xcb_damage_query_version(connection, 1, 1);
    xcb_randr_query_version_cookie_t randrCookie{};
    if (hasRandr) randrCookie = xcb_randr_query_version(connection, 1, 5);
    xcb_input_xi_query_version_cookie_t inputCookie{};
    if (hasInput) inputCookie = xcb_input_xi_query_version(connection, 2, 2);
    xcb_present_query_version_cookie_t presentCookie{};
    if (hasPresent) presentCookie = xcb_present_query_version(connection, 1, 0);

    if (hasXfixes) {
        auto reply = TakeReply(xcb_xfixes_query_version_reply, connection, xfixesCookie);
        result.xfixes = reply && reply->major_version >= 2;
        result.xfixesFirstEvent = xcb_get_extension_data(connection, &xcb_xfixes_id)->first_event;
    }
    if (hasShm) {
        auto reply = TakeReply(xcb_shm_query_version_reply, connection, shmCookie);
        result.shm = reply != nullptr;
        result.shmPixmaps = reply && reply->shared_pixmaps && reply->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
    }
    if (hasDamage) {
        auto reply = TakeReply(xcb_damage_query_version_reply, connection, damageCookie);
        result.damage = reply && (reply->major_version > 1 || (reply->major_version == 1 && reply->minor_version >= 1));
        result.damageFirstEvent = xcb_get_extension_data(connection, &xcb_damage_id)->first_event;
    }
    if (hasRandr) {
        auto reply = TakeReply(xcb_randr_query_version_reply, connection, randrCookie);
        result.randr = reply && (reply->major_version > 1 || reply->minor_version >= 2);
        result.randrMonitors = reply && (reply->major_version > 1 || reply->minor_version >= 5);
        result.randrFirstEvent = xcb_get_extension_data(connection, &xcb_randr_id)->first_event;
    }
    if (hasInput) {
        auto reply = TakeReply(xcb_input_xi_query_version_reply, connection, inputCookie);
        result.xinput2 = reply && (reply->major_version > 2 || (reply->major_version == 2 && reply->minor_version >= 2));
        result.xinputOpcode = xcb_get_extension_data(connection, &xcb_input_id)->major_opcode;
    }
    if (hasPresent) {
        auto reply = TakeReply(xcb_present_query_version_reply, connection, presentCookie);
        result.present = reply != nullptr;
        result.presentOpcode = xcb_get_extension_data(connection, &xcb_present_id)->major_opcode;
    }
    return result;
}

}  // namespace platform::x11
