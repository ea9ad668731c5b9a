// Reads rectangles of the root window into a frame target. Where the server
// has shared-memory pixmaps and the root is 32-bit BGRX, the output-sized
// segment is a pixmap the server copies the root into at the same places
// (child windows included), and the segment itself can be the frame
// texture's storage: nothing is copied on our side. Rows as wide as the
// output come as shared-memory images written at their place in the
// segment, which costs the server less than a CopyArea of the same rows (a
// plain row copy instead of its blit loop); narrower rectangles are copied
// into the pixmap. Either way in bands of rows.
// Otherwise through one shared-memory segment as large as the output when
// the server can attach it, else with plain GetImage requests: large
// rectangles are read in bands of rows, and all requests of a frame are sent
// before the first reply is read, so that each band is copied while the
// server writes the next and is read back while still in the cache. Roots of
// another pixel format than ours are converted as they are copied.
#pragma once

#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include "X11Connection.h"
#include "X11PixelFormat.h"
#include "X11ShmSegment.h"
#include "seam/Host.h"

namespace platform::x11 {

class X11ImageReader {
public:
    // `output`: the output's rectangle on the root window; `format`: the
    // root's, which must be supported and outlive the reader.
    X11ImageReader(X11Connection& connection, const RECT& output, const X11PixelFormat& format);
    ~X11ImageReader();
    X11ImageReader(const X11ImageReader&) = delete;
    X11ImageReader& operator=(const X11ImageReader&) = delete;

    bool UsesSharedMemory() const { return segment_ != nullptr; }
    // With a shared-memory pixmap: the segment as the output's frame
    // storage (B8G8R8X8, a pitch of width * 4); a Read into it copies
    // nothing. Empty otherwise.
    SharedPixelBlock FrameStorage() const;
    // `rects` in output coordinates, disjoint, inside the output. False when
    // the server refused a read (the screen changed under us).
    bool Read(const std::vector<RECT>& rects, const PixelBlock& target);

private:
    // Leaves pixmap_ 0 when the server refuses the pixmap; the reader then
    // reads through the segment as images.
    void MakePixmap();
    bool ReadPixmap(const std::vector<RECT>& rects, const PixelBlock& target);
    bool ReadShared(const std::vector<RECT>& rects, const PixelBlock& target);
    bool ReadPlain(const std::vector<RECT>& rects, const PixelBlock& target);
    void Copy(const uint8_t* source, const RECT& r, const PixelBlock& target) const;

    X11Connection& connection_;
    RECT output_;
    const X11PixelFormat& format_;
    std::unique_ptr<X11ShmSegment> segment_;
    xcb_pixmap_t pixmap_ = 0;  // over segment_, when the server has shared pixmaps
    xcb_gcontext_t gc_ = 0;
    std::vector<xcb_void_cookie_t> copyCookies_;
    std::vector<RECT> bands_;
    bool streaming_ = false;
    std::vector<xcb_shm_get_image_cookie_t> shmCookies_;
    std::vector<xcb_get_image_cookie_t> plainCookies_;
};

// Copies a packed BGRX rectangle into the target, making every pixel opaque.
// With `streaming`, through streaming stores, which the caller orders with
// _mm_sfence before handing the target on.
void CopyOpaqueRows(const uint8_t* source, uint32_t width, uint32_t height, const RECT& at,
                    const PixelBlock& target, bool streaming);

}  // namespace platform::x11
