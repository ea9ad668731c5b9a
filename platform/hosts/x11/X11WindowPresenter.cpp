#include "X11WindowPresenter.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include <xcb/present.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include "X11Error.h"
#include "hosts/toolkit/ImageScale.h"
#include "X11Reply.h"

namespace platform::x11 {

namespace {

// A server that stops answering must not stall the presenting thread.
constexpr auto kEventPatience = std::chrono::milliseconds(100);

}  // namespace

X11WindowPresenter::X11WindowPresenter(std::unique_ptr<X11Connection> connection, xcb_window_t window,
                                       uint32_t refreshHz, bool syncToBlank)
    : connection_(std::move(connection)),
      format_(X11PixelFormat::OfRoot(*connection_)),
      window_(window),
      refreshHz_(refreshHz == 0 ? 60 : refreshHz),
      syncToBlank_(syncToBlank) {
    xcb_connection_t* c = connection_->Get();
    gc_ = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    if (connection_->Extensions().present) {
        eventId_ = xcb_generate_id(c);
        xcb_present_select_input(c, eventId_, window_,
                                 XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY | XCB_PRESENT_EVENT_MASK_IDLE_NOTIFY);
        special_ = xcb_register_for_special_xge(c, &xcb_present_id, eventId_, nullptr);
        if (connection_->Extensions().xfixes) {
            updateRegion_ = xcb_generate_id(c);
            xcb_xfixes_create_region(c, updateRegion_, 0, nullptr);
        }
    }
    xcb_flush(c);
}

X11WindowPresenter::~X11WindowPresenter() {
    ReleaseBuffers();
    xcb_connection_t* c = connection_->Get();
    if (special_ != nullptr) xcb_unregister_for_special_event(c, special_);
    if (updateRegion_ != XCB_NONE) xcb_xfixes_destroy_region(c, updateRegion_);
    xcb_free_gc(c, gc_);
    xcb_flush(c);
}

void X11WindowPresenter::ReleaseBuffers() {
    for (Buffer& buffer : buffers_) {
        if (buffer.pixmap != XCB_NONE) xcb_free_pixmap(connection_->Get(), buffer.pixmap);
        buffer = Buffer{};
    }
    lastShown_ = -1;
    width_ = height_ = 0;
    bufferCount_ = 0;
    offered_ = false;
}

void X11WindowPresenter::ResizeBuffers(uint32_t width, uint32_t height, uint32_t count) {
    ReleaseBuffers();
    ++generation_;
    xcb_connection_t* c = connection_->Get();
    const size_t bytes = size_t{width} * height * 4;
    for (uint32_t i = 0; i < count; ++i) {
        Buffer& buffer = buffers_[i];
        if (connection_->Extensions().shm && !shmFailed_ && format_.IsBgrx()) {
            buffer.segment = X11ShmSegment::Create(c, bytes);
            // A remote display cannot attach: plain requests from then on.
            if (!buffer.segment) shmFailed_ = true;
        }
        if (!buffer.segment) buffer.memory.assign(bytes, 0);
        if (special_ != nullptr) {
            buffer.pixmap = xcb_generate_id(c);
            buffer.pixmapOnSegment = buffer.segment && connection_->Extensions().shmPixmaps;
            if (buffer.pixmapOnSegment) {
                xcb_shm_create_pixmap(c, buffer.pixmap, window_, static_cast<uint16_t>(width),
                                      static_cast<uint16_t>(height), connection_->Screen().root_depth,
                                      buffer.segment->Id(), 0);
            } else {
                xcb_create_pixmap(c, connection_->Screen().root_depth, buffer.pixmap, window_,
                                  static_cast<uint16_t>(width), static_cast<uint16_t>(height));
            }
        }
    }
    width_ = width;
    height_ = height;
    bufferCount_ = count;
}

void X11WindowPresenter::DrainEvents() {
    xcb_connection_t* c = connection_->Get();
    // Reading the ordinary queue pulls the socket in, which sorts the
    // Present events into their own queue; the rest are errors of requests
    // aimed at a window that may be gone, and mean nothing here.
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        if (event->response_type == 0) TraceXErrorEvent("presenter", *event);
    }
    if (special_ == nullptr) return;
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_special_event(c, special_)}) {
        const auto& generic = *reinterpret_cast<const xcb_present_generic_event_t*>(event.get());
        // An event shorter than its type is no such event.
        const auto& sized = *reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        if (generic.evtype == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
            GenericEventFits<xcb_present_complete_notify_event_t>(sized)) {
            const auto& complete = *reinterpret_cast<const xcb_present_complete_notify_event_t*>(event.get());
            if (complete.kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && complete.serial == vblankSerial_) {
                vblankSeen_ = true;
            }
            if (complete.kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP && complete.serial == presentedSerial_) {
                presentPending_ = false;
            }
        } else if (generic.evtype == XCB_PRESENT_EVENT_IDLE_NOTIFY &&
                   GenericEventFits<xcb_present_idle_notify_event_t>(sized)) {
            const auto& idle = *reinterpret_cast<const xcb_present_idle_notify_event_t*>(event.get());
            // Only the last of a buffer's presents frees it.
            for (Buffer& buffer : buffers_) {
                if (buffer.pixmap == idle.pixmap && idle.serial == buffer.lastSerial) buffer.busy = false;
            }
        }
    }
}

template <typename Done>
bool X11WindowPresenter::WaitUntil(std::chrono::steady_clock::time_point deadline, Done done) {
    xcb_connection_t* c = connection_->Get();
    xcb_flush(c);
    for (;;) {
        DrainEvents();
        if (done()) return true;
        if (connection_->Broken()) return false;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        pollfd descriptor{connection_->FileDescriptor(), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
}

void X11WindowPresenter::MakeReady(Buffer& buffer) {
    if (buffer.busy) {
        // Without the idle notice in time the buffer is taken anyway: a torn
        // image beats a stalled viewer.
        WaitUntil(std::chrono::steady_clock::now() + kEventPatience, [&] { return !buffer.busy; });
        buffer.busy = false;
    }
    if (buffer.needsSync) {
        connection_->Sync();
        buffer.needsSync = false;
    }
}

void X11WindowPresenter::CopyChanges(Buffer& buffer, const uint8_t* pixels, uint32_t pitch, const RECT* changed,
                                     uint32_t count, uint32_t& top, uint32_t& bottom) {
    const size_t rowBytes = size_t{width_} * 4;
    const uint8_t* shown = buffers_[lastShown_].Data();
    uint8_t* data = buffer.Data();
    const auto covered = [&](const xcb_rectangle_t& area) {
        return std::any_of(changed, changed + count, [&](const RECT& r) {
            return r.left <= area.x && r.top <= area.y && r.right >= area.x + area.width &&
                   r.bottom >= area.y + area.height;
        });
    };
    for (const xcb_rectangle_t& area : lastChanges_) {
        // What the new image replaces anyway need not be brought up to date first.
        if (covered(area)) continue;
        for (uint32_t y = area.y; y < uint32_t(area.y) + area.height; ++y) {
            std::memcpy(data + y * rowBytes + size_t(area.x) * 4, shown + y * rowBytes + size_t(area.x) * 4,
                        size_t{area.width} * 4);
        }
    }
    top = height_;
    bottom = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t left = static_cast<uint32_t>(std::clamp<LONG>(changed[i].left, 0, LONG(width_)));
        const uint32_t right = static_cast<uint32_t>(std::clamp<LONG>(changed[i].right, 0, LONG(width_)));
        const uint32_t first = static_cast<uint32_t>(std::clamp<LONG>(changed[i].top, 0, LONG(height_)));
        const uint32_t end = static_cast<uint32_t>(std::clamp<LONG>(changed[i].bottom, 0, LONG(height_)));
        if (left >= right || first >= end) continue;
        for (uint32_t y = first; y < end; ++y) {
            std::memcpy(data + y * rowBytes + size_t{left} * 4, pixels + size_t{y} * pitch + size_t{left} * 4,
                        size_t{right - left} * 4);
        }
        top = std::min(top, first);
        bottom = std::max(bottom, end);
    }
}

void X11WindowPresenter::FindChanges(Buffer& buffer, uint32_t top, uint32_t bottom) {
    changed_.clear();
    if (lastShown_ < 0) {
        changed_.push_back(xcb_rectangle_t{0, 0, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_)});
        return;
    }
    const size_t rowBytes = size_t{width_} * 4;
    const uint8_t* shown = buffers_[lastShown_].Data();
    const uint8_t* fresh = buffer.Data();
    auto pixelDiffers = [&](uint32_t x, uint32_t y) {
        const size_t at = size_t{y} * rowBytes + size_t{x} * 4;
        return std::memcmp(shown + at, fresh + at, 4) != 0;
    };
    uint32_t y = top;
    while (y < bottom) {
        if (std::memcmp(shown + y * rowBytes, fresh + y * rowBytes, rowBytes) == 0) {
            ++y;
            continue;
        }
        // A band: the run of changed rows from here, with the columns they change.
        const uint32_t top = y;
        uint32_t left = width_;
        uint32_t right = 0;
        while (y < bottom && std::memcmp(shown + y * rowBytes, fresh + y * rowBytes, rowBytes) != 0) {
            uint32_t x = 0;
            while (x < left && !pixelDiffers(x, y)) ++x;
            left = x;
            uint32_t end = width_;
            while (end > right && !pixelDiffers(end - 1, y)) --end;
            right = end;
            ++y;
        }
        changed_.push_back(xcb_rectangle_t{static_cast<int16_t>(left), static_cast<int16_t>(top),
                                           static_cast<uint16_t>(right - left), static_cast<uint16_t>(y - top)});
    }
    // Many bands cost more requests than they save pixels.
    constexpr size_t kMaxBands = 32;
    if (changed_.size() > kMaxBands) {
        const int16_t top = changed_.front().y;
        const int bottom = changed_.back().y + changed_.back().height;
        int16_t left = static_cast<int16_t>(width_);
        int right = 0;
        for (const xcb_rectangle_t& band : changed_) {
            left = std::min(left, band.x);
            right = std::max(right, band.x + band.width);
        }
        changed_.assign(1, xcb_rectangle_t{left, top, static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top)});
    }
}

void X11WindowPresenter::Upload(Buffer& buffer, xcb_drawable_t drawable, const xcb_rectangle_t& area) {
    xcb_connection_t* c = connection_->Get();
    const uint8_t depth = connection_->Screen().root_depth;
    if (buffer.segment) {
        xcb_shm_put_image(c, drawable, gc_, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_),
                          static_cast<uint16_t>(area.x), static_cast<uint16_t>(area.y), area.width, area.height,
                          area.x, area.y, depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, buffer.segment->Id(), 0);
        return;
    }
    // Plain images travel inside requests, in strips of whole rows the
    // server accepts.
    const size_t maxBytes = size_t{xcb_get_maximum_request_length(c)} * 4 - 64;
    const uint32_t rowBytes = width_ * 4;
    const bool convert = !format_.IsBgrx();
    const auto serverRowBytes = static_cast<uint32_t>(convert ? format_.RowBytes(width_) : rowBytes);
    const uint32_t rowsPerStrip = std::max<uint32_t>(1, static_cast<uint32_t>(maxBytes / rowBytes));
    const uint32_t bottom = uint32_t(area.y) + area.height;
    for (uint32_t y = uint32_t(area.y); y < bottom; y += rowsPerStrip) {
        const uint32_t rows = std::min(rowsPerStrip, bottom - y);
        const uint8_t* data = buffer.memory.data() + size_t{y} * rowBytes;
        if (convert) {
            // Grown to one strip, then reused.
            converted_.resize(size_t{serverRowBytes} * rowsPerStrip);
            for (uint32_t row = 0; row < rows; ++row) {
                format_.FromBgra(data + size_t{row} * rowBytes, width_, converted_.data() + size_t{row} * serverRowBytes);
            }
            data = converted_.data();
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc_, static_cast<uint16_t>(width_),
                      static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, depth, rows * serverRowBytes, data);
    }
}

void X11WindowPresenter::Show(Buffer& buffer) {
    xcb_connection_t* c = connection_->Get();
    const xcb_rectangle_t whole{0, 0, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_)};
    if (special_ != nullptr) {
        // A pixmap not on the segment is brought up to date as a whole: it
        // may hold an image older than the one on screen.
        if (!buffer.pixmapOnSegment) Upload(buffer, buffer.pixmap, whole);
        // The server reports a present's damage as the bounding box of its
        // update region, so bands far apart go out as one present each, all
        // for the same blank: a mirror that shows itself would otherwise see
        // the whole corner of its nested copies change every frame.
        const auto present = [&](uint32_t update) {
            presentedSerial_ = ++serial_;
            xcb_present_pixmap(c, window_, buffer.pixmap, presentedSerial_, XCB_NONE, update, 0, 0, XCB_NONE,
                               XCB_NONE, XCB_NONE, syncToBlank_ ? XCB_PRESENT_OPTION_NONE : XCB_PRESENT_OPTION_ASYNC, 0,
                               0, 0, 0, nullptr);
        };
        if (updateRegion_ == XCB_NONE) {
            present(XCB_NONE);
        } else {
            for (const xcb_rectangle_t& band : changed_) {
                xcb_xfixes_set_region(c, updateRegion_, 1, &band);
                present(updateRegion_);
            }
        }
        buffer.lastSerial = presentedSerial_;
        buffer.busy = true;
        presentPending_ = true;
    } else {
        for (const xcb_rectangle_t& area : changed_) Upload(buffer, window_, area);
        buffer.needsSync = buffer.segment != nullptr;
    }
    xcb_flush(c);
    pacePoint_ = std::chrono::steady_clock::now();
}

void X11WindowPresenter::Present(const ConstPixelBlock& image, uint32_t clientWidth, uint32_t clientHeight,
                                 const RECT* changed, uint32_t changedCount) {
    std::lock_guard lock(mutex_);
    const uint8_t* previous = lastPixels_;
    // A present that shows nothing breaks the chain the next hint relies on.
    lastPixels_ = nullptr;
    if (image.data == nullptr || clientWidth == 0 || clientHeight == 0 || connection_->Broken()) return;
    // Buffers once offered may hold any image: copies start on fresh ones.
    if (clientWidth != width_ || clientHeight != height_ || offered_) ResizeBuffers(clientWidth, clientHeight, 2);
    DrainEvents();
    const int next = lastShown_ == 0 ? 1 : 0;
    Buffer& buffer = buffers_[next];
    MakeReady(buffer);
    const bool hinted = changed != nullptr && lastShown_ >= 0 && previous == image.data && image.width == width_ &&
                        image.height == height_;
    uint32_t top = 0;
    uint32_t bottom = height_;
    if (hinted) {
        CopyChanges(buffer, image.data, image.rowPitch, changed, changedCount, top, bottom);
    } else {
        toolkit::ScaleImage(toolkit::SourceImage{image}, PixelBlock{buffer.Data(), width_ * 4, width_, height_},
                            scaleColumns_);
    }
    lastPixels_ = image.data;
    FindChanges(buffer, top, bottom);
    // Skipped, the buffer still differs from the screen only inside lastChanges_.
    if (changed_.empty()) {
        ++skipped_;
        return;
    }
    Show(buffer);
    lastShown_ = next;
    lastChanges_ = changed_;
    ++shown_;
}

bool X11WindowPresenter::OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage) {
    std::lock_guard lock(mutex_);
    lastPixels_ = nullptr;
    constexpr uint32_t kMaxSide = 32767;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || connection_->Broken() ||
        !UsesSharedMemory() || !format_.IsBgrx()) {
        return false;
    }
    ResizeBuffers(width, height, static_cast<uint32_t>(buffers_.size()));
    storage.buffers.clear();
    for (const Buffer& buffer : buffers_) {
        if (!buffer.segment) {
            // Refused at run time: the copying path takes plain requests.
            ReleaseBuffers();
            storage.buffers.clear();
            return false;
        }
        storage.buffers.push_back(
            SharedPixelBlock{PixelBlock{buffer.segment->Data(), width * 4, width, height}, buffer.segment->Mapping()});
    }
    storage.generation = generation_;
    offered_ = true;
    return true;
}

bool X11WindowPresenter::PresentStored(uint64_t generation, uint32_t index, const RECT* changed,
                                       uint32_t changedCount, uint32_t clientWidth, uint32_t clientHeight,
                                       uint32_t& next) {
    std::lock_guard lock(mutex_);
    lastPixels_ = nullptr;
    if (!offered_ || generation != generation_ || index >= bufferCount_ || clientWidth != width_ ||
        clientHeight != height_ || connection_->Broken()) {
        return false;
    }
    DrainEvents();
    Buffer& buffer = buffers_[index];
    uint32_t top = changed == nullptr ? 0 : height_;
    uint32_t bottom = changed == nullptr ? height_ : 0;
    for (uint32_t i = 0; i < changedCount && changed != nullptr; ++i) {
        const uint32_t first = static_cast<uint32_t>(std::clamp<LONG>(changed[i].top, 0, LONG(height_)));
        const uint32_t end = static_cast<uint32_t>(std::clamp<LONG>(changed[i].bottom, 0, LONG(height_)));
        const bool empty = changed[i].left >= changed[i].right || first >= end;
        if (empty) continue;
        top = std::min(top, first);
        bottom = std::max(bottom, end);
    }
    if (buffer.staleTop < buffer.staleBottom) {
        top = std::min(top, buffer.staleTop);
        bottom = std::max(bottom, buffer.staleBottom);
    }
    // Compared with itself (a caller that ignored `next`) it shows as unchanged.
    FindChanges(buffer, top, bottom);
    buffer.staleTop = buffer.staleBottom = 0;
    if (changed_.empty()) {
        ++skipped_;
        next = index;
        return true;
    }
    Show(buffer);
    const uint32_t shownTop = changed_.front().y;
    const uint32_t shownBottom = uint32_t(changed_.back().y) + changed_.back().height;
    for (uint32_t i = 0; i < bufferCount_; ++i) {
        Buffer& other = buffers_[i];
        if (i == index) continue;
        other.staleTop = other.staleTop < other.staleBottom ? std::min(other.staleTop, shownTop) : shownTop;
        other.staleBottom = std::max(other.staleBottom, shownBottom);
    }
    lastShown_ = static_cast<int>(index);
    lastChanges_ = changed_;
    ++shown_;
    next = (index + 1) % bufferCount_;
    MakeReady(buffers_[next]);
    return true;
}

void X11WindowPresenter::Repaint() {
    std::lock_guard lock(mutex_);
    if (lastShown_ < 0 || connection_->Broken()) return;
    Buffer& buffer = buffers_[lastShown_];
    if (buffer.pixmap != XCB_NONE) {
        xcb_copy_area(connection_->Get(), buffer.pixmap, window_, gc_, 0, 0, 0, 0, static_cast<uint16_t>(width_),
                      static_cast<uint16_t>(height_));
    } else {
        Upload(buffer, window_, xcb_rectangle_t{0, 0, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_)});
        buffer.needsSync = buffer.segment != nullptr;
    }
    xcb_flush(connection_->Get());
}

namespace {

void SleepUntil(std::chrono::steady_clock::time_point until) {
    // steady_clock is CLOCK_MONOTONIC.
    const auto since = until.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec at{static_cast<time_t>(seconds.count()),
                      static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

}  // namespace

void X11WindowPresenter::WaitForVerticalBlank() {
    std::lock_guard lock(mutex_);
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / refreshHz_);
    if (!syncToBlank_) {
        // Nothing scans out, so there is no phase to keep; only the rate. A
        // little slack below the period lets presents move up to the desktop
        // changes that drive them instead of lagging them by a fixed delay.
        const auto until = pacePoint_ + period * 3 / 4;
        if (std::chrono::steady_clock::now() < until) SleepUntil(until);
        pacePoint_ = std::chrono::steady_clock::now();
        return;
    }
    if (special_ != nullptr && !connection_->Broken()) {
        DrainEvents();
        bool waited = false;
        if (presentPending_) {
            waited = WaitUntil(std::chrono::steady_clock::now() + kEventPatience, [&] { return !presentPending_; });
            presentPending_ = false;
        } else if (std::chrono::steady_clock::now() - lastWaitEnd_ < period) {
            vblankSerial_ = ++serial_;
            vblankSeen_ = false;
            xcb_present_notify_msc(connection_->Get(), window_, vblankSerial_, 0, 1, 0);
            waited = WaitUntil(std::chrono::steady_clock::now() + kEventPatience, [&] { return vblankSeen_; });
        } else {
            waited = true;
        }
        lastWaitEnd_ = std::chrono::steady_clock::now();
        if (waited) return;
    }
    // No counter from the server: sleep to the next tick of a timer that
    // runs at the refresh rate.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    SleepUntil(std::chrono::steady_clock::time_point((now / period + 1) * period));
}

}  // namespace platform::x11
