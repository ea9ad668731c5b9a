#include "X11ImageReader.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "X11Error.h"
#include "X11Reply.h"
#include "seam/Trace.h"

namespace platform::x11 {

namespace {

constexpr uint32_t kAllPlanes = ~0u;

uint32_t Width(const RECT& r) { return static_cast<uint32_t>(r.right - r.left); }
uint32_t Height(const RECT& r) { return static_cast<uint32_t>(r.bottom - r.top); }

// The most a band of rows holds when we copy it out: small enough to be
// still cached when it is copied, large enough that the requests stay few.
constexpr size_t kBandBytes = size_t{1} << 20;
// When the server writes the band where the frame's storage is, nothing of
// ours reads it at once: larger bands mean fewer replies, each of which costs
// the server a write and us a wake-up (measured: 8 MB against 1 MB, 0.01-0.03
// core less for viewer and server together at 1080p and 4K, latency as
// before), while a band still takes the server well under a millisecond, so
// our window's presents are not held back for long.
constexpr size_t kServerBandBytes = size_t{8} << 20;

// `rects` cut into bands of whole rows of at most `bandBytes` each.
void CutIntoBands(const std::vector<RECT>& rects, size_t bandBytes, std::vector<RECT>& bands) {
    bands.clear();
    for (const RECT& r : rects) {
        const LONG rows = static_cast<LONG>(std::max<size_t>(1, bandBytes / (size_t{Width(r)} * 4)));
        for (LONG top = r.top; top < r.bottom; top += rows) {
            bands.push_back(RECT{r.left, top, r.right, std::min(r.bottom, top + rows)});
        }
    }
}

// Frames this large are written with streaming stores: they outgrow the
// caches before anything reads them again, and streaming stores do not read
// the target's lines in first. Small ones stay in the cache for the copy
// that reads them next.
constexpr size_t kStreamingBytes = size_t{1} << 20;

inline void CopyOpaquePixel(const uint8_t* from, uint8_t* to) {
    uint32_t pixel;
    std::memcpy(&pixel, from, 4);
    pixel |= 0xFF000000u;
    std::memcpy(to, &pixel, 4);
}

// Four pixels at a time; the server leaves the padding byte undefined, and
// desktop images are opaque.
template <bool kStreaming>
void CopyOpaqueRow(const uint8_t* from, uint8_t* to, uint32_t width) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    uint32_t column = 0;
    if constexpr (kStreaming) {
        // Streaming stores need a 16-byte aligned target.
        for (; column < width && (reinterpret_cast<uintptr_t>(to + column * 4) & 15) != 0; ++column) {
            CopyOpaquePixel(from + column * 4, to + column * 4);
        }
    }
    for (; column + 4 <= width; column += 4) {
        const __m128i pixels =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + column * 4)), opaque);
        if constexpr (kStreaming) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + column * 4), pixels);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + column * 4), pixels);
        }
    }
    for (; column < width; ++column) {
        CopyOpaquePixel(from + column * 4, to + column * 4);
    }
}

}  // namespace

void CopyOpaqueRows(const uint8_t* source, uint32_t width, uint32_t height, const RECT& at,
                    const PixelBlock& target, bool streaming) {
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* from = source + size_t{row} * width * 4;
        uint8_t* to = target.data + size_t(at.top + row) * target.rowPitch + size_t(at.left) * 4;
        if (streaming) {
            CopyOpaqueRow<true>(from, to, width);
        } else {
            CopyOpaqueRow<false>(from, to, width);
        }
    }
}

X11ImageReader::X11ImageReader(X11Connection& connection, const RECT& output, const X11PixelFormat& format)
    : connection_(connection), output_(output), format_(format) {
    // Four bytes a pixel hold any rectangles of the output in any supported
    // format, row padding included.
    if (connection.Extensions().shm) {
        segment_ = X11ShmSegment::Create(connection.Get(), size_t{Width(output)} * Height(output) * 4);
    }
    if (segment_ && connection.Extensions().shmPixmaps && format.IsBgrx()) MakePixmap();
}

X11ImageReader::~X11ImageReader() {
    xcb_connection_t* c = connection_.Get();
    if (gc_ != 0) xcb_free_gc(c, gc_);
    if (pixmap_ != 0) xcb_free_pixmap(c, pixmap_);
}

void X11ImageReader::MakePixmap() {
    xcb_connection_t* c = connection_.Get();
    pixmap_ = xcb_generate_id(c);
    const xcb_void_cookie_t pixmapCookie = xcb_shm_create_pixmap_checked(
        c, pixmap_, connection_.Root(), static_cast<uint16_t>(Width(output_)), static_cast<uint16_t>(Height(output_)),
        connection_.Screen().root_depth, segment_->Id(), 0);
    // The root's own pixels and those of every window on it, as GetImage
    // reads them; no exposure events for parts the root cannot give.
    gc_ = xcb_generate_id(c);
    const uint32_t values[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS, 0};
    const xcb_void_cookie_t gcCookie = xcb_create_gc_checked(
        c, gc_, pixmap_, XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES, values);
    if (!RoundTrip(c)) {
        // A server that stopped answering: the capture notices its broken
        // connection at the next read.
        pixmap_ = gc_ = 0;
        return;
    }
    XcbPtr<xcb_generic_error_t> pixmapError{xcb_request_check(c, pixmapCookie)};
    XcbPtr<xcb_generic_error_t> gcError{xcb_request_check(c, gcCookie)};
    if (!pixmapError && !gcError) return;
    // Images through the segment still work: only worth a trace.
    const xcb_generic_error_t& error = pixmapError ? *pixmapError : *gcError;
    TraceLine(TraceArea::X11, "capture: no shared pixmap (%s): %s", pixmapError ? "ShmCreatePixmap" : "CreateGC",
              DescribeXError(error).c_str());
    if (!pixmapError) xcb_free_pixmap(c, pixmap_);
    if (!gcError) xcb_free_gc(c, gc_);
    pixmap_ = gc_ = 0;
}

SharedPixelBlock X11ImageReader::FrameStorage() const {
    if (pixmap_ == 0) return {};
    return SharedPixelBlock{PixelBlock{segment_->Data(), Width(output_) * 4, Width(output_), Height(output_)},
                            segment_->Mapping()};
}

void X11ImageReader::Copy(const uint8_t* source, const RECT& r, const PixelBlock& target) const {
    if (format_.IsBgrx()) {
        CopyOpaqueRows(source, Width(r), Height(r), r, target, streaming_);
    } else {
        format_.ConvertRows(source, Width(r), Height(r), r, target);
    }
}

bool X11ImageReader::Read(const std::vector<RECT>& rects, const PixelBlock& target) {
    CutIntoBands(rects, pixmap_ != 0 ? kServerBandBytes : kBandBytes, bands_);
    if (pixmap_ != 0) return ReadPixmap(bands_, target);
    size_t bytes = 0;
    for (const RECT& r : rects) bytes += size_t{Width(r)} * Height(r) * 4;
    streaming_ = bytes >= kStreamingBytes;
    const bool ok = segment_ ? ReadShared(bands_, target) : ReadPlain(bands_, target);
    // Streamed pixels are ordered before whatever this thread stores next
    // (handing the frame over).
    if (streaming_) _mm_sfence();
    return ok;
}

bool X11ImageReader::ReadPixmap(const std::vector<RECT>& rects, const PixelBlock& target) {
    xcb_connection_t* c = connection_.Get();
    // One request per band too: the server finishes a request before it turns
    // to another client, and a whole 4K frame in one would hold our window's
    // presents (and everyone else) back for some milliseconds.
    copyCookies_.clear();
    shmCookies_.clear();
    const uint32_t pitch = Width(output_) * 4;
    for (const RECT& r : rects) {
        // Whole rows lie in the segment as a packed image of them does.
        if (Width(r) == Width(output_)) {
            shmCookies_.push_back(xcb_shm_get_image(
                c, connection_.Root(), static_cast<int16_t>(output_.left + r.left),
                static_cast<int16_t>(output_.top + r.top), static_cast<uint16_t>(Width(r)),
                static_cast<uint16_t>(Height(r)), kAllPlanes, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->Id(),
                static_cast<uint32_t>(size_t(r.top) * pitch)));
            continue;
        }
        copyCookies_.push_back(xcb_copy_area_checked(
            c, connection_.Root(), pixmap_, gc_, static_cast<int16_t>(output_.left + r.left),
            static_cast<int16_t>(output_.top + r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
            static_cast<uint16_t>(Width(r)), static_cast<uint16_t>(Height(r))));
    }
    bool ok = true;
    size_t next = 0;
    for (const RECT& r : rects) {
        if (Width(r) != Width(output_)) continue;
        // A reply of another size would leave rows of the segment unwritten.
        auto reply = TakeReply(xcb_shm_get_image_reply, c, shmCookies_[next++]);
        if (!reply || reply->size != size_t{Height(r)} * pitch) ok = false;
    }
    // The server answers in order: once this reply is in, every copy before
    // it is in the segment, and its errors (if any) have arrived.
    if (!copyCookies_.empty() && !RoundTrip(c)) return false;
    for (const xcb_void_cookie_t& cookie : copyCookies_) {
        if (XcbPtr<xcb_generic_error_t> error{xcb_request_check(c, cookie)}) ok = false;
    }
    if (!ok || target.data == segment_->Data()) return ok;
    // Any other target (the device's storage of a polling duplication, a
    // poll's fresh image): copied out of the segment.
    for (const RECT& r : rects) {
        for (LONG row = r.top; row < r.bottom; ++row) {
            CopyOpaqueRows(segment_->Data() + size_t(row) * pitch + size_t(r.left) * 4, Width(r), 1,
                           RECT{r.left, row, r.right, row + 1}, target, false);
        }
    }
    return true;
}

bool X11ImageReader::ReadShared(const std::vector<RECT>& rects, const PixelBlock& target) {
    xcb_connection_t* c = connection_.Get();
    shmCookies_.clear();
    uint32_t offset = 0;
    for (const RECT& r : rects) {
        shmCookies_.push_back(xcb_shm_get_image(c, connection_.Root(), static_cast<int16_t>(output_.left + r.left),
                                                static_cast<int16_t>(output_.top + r.top),
                                                static_cast<uint16_t>(Width(r)), static_cast<uint16_t>(Height(r)),
                                                kAllPlanes, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->Id(), offset));
        offset += static_cast<uint32_t>(format_.ImageBytes(Width(r), Height(r)));
    }
    bool ok = true;
    offset = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        auto reply = TakeReply(xcb_shm_get_image_reply, c, shmCookies_[i]);
        if (!reply) ok = false;
        // The segment is only read once every reply is in: each reply says
        // that the server has written its part.
        if (ok) Copy(segment_->Data() + offset, r, target);
        offset += static_cast<uint32_t>(format_.ImageBytes(Width(r), Height(r)));
    }
    return ok;
}

bool X11ImageReader::ReadPlain(const std::vector<RECT>& rects, const PixelBlock& target) {
    xcb_connection_t* c = connection_.Get();
    plainCookies_.clear();
    for (const RECT& r : rects) {
        plainCookies_.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_.Root(),
                                              static_cast<int16_t>(output_.left + r.left),
                                              static_cast<int16_t>(output_.top + r.top),
                                              static_cast<uint16_t>(Width(r)), static_cast<uint16_t>(Height(r)),
                                              kAllPlanes));
    }
    bool ok = true;
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        auto reply = TakeReply(xcb_get_image_reply, c, plainCookies_[i]);
        if (!reply ||
            static_cast<size_t>(xcb_get_image_data_length(reply.get())) < format_.ImageBytes(Width(r), Height(r))) {
            ok = false;
            continue;
        }
        if (ok) Copy(xcb_get_image_data(reply.get()), r, target);
    }
    return ok;
}

}  // namespace platform::x11
