#include "X11Duplication.h"

#include <poll.h>

#include <algorithm>

#include <xcb/damage.h>
#include <xcb/xinput.h>

#include "X11CursorShape.h"
#include "hosts/toolkit/ChangedTiles.h"
#include "hosts/toolkit/DirtyRectBounds.h"
#include "X11Error.h"
#include "X11LayoutWatch.h"
#include "X11Reply.h"

namespace platform::x11 {

namespace {

constexpr uint8_t kBadAccess = 10;

uint8_t EventType(const xcb_generic_event_t& event) { return event.response_type & 0x7F; }

}  // namespace

HRESULT X11Duplication::Open(const std::string& displayName, const RECT& output, uint32_t refreshHz,
                             std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration, uint64_t openedGeneration,
                             std::shared_ptr<const X11OwnWindows> ownWindows, IHostClock& clock,
                             std::unique_ptr<IHostDuplication>& duplication) {
    duplication.reset();
    auto connection = X11Connection::Open(displayName);
    if (!connection) return E_ACCESSDENIED;
    std::unique_ptr<X11Duplication> created(new X11Duplication(std::move(connection), output, refreshHz,
                                                               std::move(layoutGeneration), openedGeneration,
                                                               std::move(ownWindows), clock));
    if (!created->format_.Supported()) return DXGI_ERROR_UNSUPPORTED;
    if (!created->SetUp()) return E_ACCESSDENIED;
    duplication = std::move(created);
    return S_OK;
}

X11Duplication::X11Duplication(std::unique_ptr<X11Connection> connection, const RECT& output, uint32_t refreshHz,
                               std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration,
                               uint64_t openedGeneration, std::shared_ptr<const X11OwnWindows> ownWindows,
                               IHostClock& clock)
    : connection_(std::move(connection)),
      output_(output),
      layoutGeneration_(std::move(layoutGeneration)),
      openedGeneration_(openedGeneration),
      ownWindows_(std::move(ownWindows)),
      ownRepaints_(output.right - output.left, output.bottom - output.top),
      clock_(clock),
      format_(X11PixelFormat::OfRoot(*connection_)),
      reader_(*connection_, output, format_),
      pointerReport_(output),
      polling_(!connection_->Extensions().damage),
      pollPeriod_(std::chrono::nanoseconds(1'000'000'000) / std::max<uint32_t>(refreshHz, 1)) {}

bool X11Duplication::SetUp() {
    xcb_connection_t* c = connection_->Get();
    const xcb_window_t root = connection_->Root();
    const X11Extensions& extensions = connection_->Extensions();
    std::vector<std::pair<const char*, xcb_void_cookie_t>> checks;

    if (!polling_) {
        // DAMAGE regions are XFIXES regions: a server with DAMAGE has both.
        damage_ = xcb_generate_id(c);
        checks.emplace_back("DamageCreate",
                            xcb_damage_create_checked(c, damage_, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY));
        region_ = xcb_generate_id(c);
        checks.emplace_back("CreateRegion", xcb_xfixes_create_region_checked(c, region_, 0, nullptr));
    }
    if (extensions.xfixes) {
        checks.emplace_back("SelectCursorInput", xcb_xfixes_select_cursor_input_checked(
                                                     c, root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR));
    }
    checks.emplace_back("WatchLayout", WatchLayout(*connection_));
    if (extensions.xinput2) {
        struct {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_MOTION};
        checks.emplace_back("XISelectEvents", xcb_input_xi_select_events_checked(c, root, 1, &mask.head));
    }
    if (!RoundTrip(c)) return false;
    bool ok = true;
    for (auto& [what, cookie] : checks) {
        if (XcbPtr<xcb_generic_error_t> error{xcb_request_check(c, cookie)}) {
            ReportXError(what, *error);
            ok = false;
        }
    }
    return ok;
}

void X11Duplication::GetFrameSize(uint32_t& width, uint32_t& height) {
    width = static_cast<uint32_t>(output_.right - output_.left);
    height = static_cast<uint32_t>(output_.bottom - output_.top);
}

bool X11Duplication::Lost() const {
    return layoutChanged_ || connection_->Broken() || layoutGeneration_->load() != openedGeneration_;
}

int64_t X11Duplication::Now() {
    int64_t ticks = 0;
    clock_.QueryCounter(ticks);
    return ticks;
}

void X11Duplication::DrainEvents() {
    const X11Extensions& extensions = connection_->Extensions();
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_->Get())}) {
        const uint8_t type = EventType(*event);
        if (type == 0) {
            // Errors of requests whose answers we do not read (subtracting
            // damage, say) mean nothing for the frames.
            TraceXErrorEvent("capture", *event);
            continue;
        }
        if (type == extensions.damageFirstEvent + XCB_DAMAGE_NOTIFY) {
            damagePending_ = true;
        } else if (type == extensions.xfixesFirstEvent + XCB_XFIXES_CURSOR_NOTIFY) {
            cursorChanged_ = true;
        } else if (IsLayoutNotice(*connection_, *event)) {
            layoutChanged_ = true;
        } else if (type == XCB_MOTION_NOTIFY) {
            pointerMoved_ = true;
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            ownWindowsReshaped_ = true;
            damagePending_ = true;
        } else if (type == XCB_GE_GENERIC) {
            const auto& generic = *reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
            if (generic.extension == extensions.xinputOpcode) pointerMoved_ = true;
        }
    }
}

void X11Duplication::WaitForEvents(std::chrono::steady_clock::time_point deadline) {
    if (polling_) deadline = std::min(deadline, nextPoll_);
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    xcb_flush(connection_->Get());
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd descriptor{connection_->FileDescriptor(), POLLIN, 0};
    poll(&descriptor, 1, static_cast<int>(std::min<int64_t>(milliseconds, 60'000)));
}

HRESULT X11Duplication::AcquireNextFrame(uint32_t timeoutMilliseconds, const PixelBlock& target,
                                         HostFrame& frame) {
    if (frameHeld_) return DXGI_ERROR_INVALID_CALL;
    uint32_t width = 0;
    uint32_t height = 0;
    GetFrameSize(width, height);
    if (target.data == nullptr || target.width != width || target.height != height || target.rowPitch < width * 4) {
        return E_INVALIDARG;
    }
    frame.Clear();  // X never says that something moved

    const auto deadline = std::chrono::steady_clock::now() + clock_.WaitDuration(timeoutMilliseconds);
    for (;;) {
        DrainEvents();
        if (Lost()) return DXGI_ERROR_ACCESS_LOST;
        if (Pending()) {
            if (!BuildFrame(target, frame)) return DXGI_ERROR_ACCESS_LOST;
            if (!frame.dirty.empty() || frame.lastMouseUpdateTime != 0) {
                frameHeld_ = true;
                return S_OK;
            }
            // The change lay on another output, or a poll found nothing: keep
            // waiting, as long as the caller asked.
            if (std::chrono::steady_clock::now() >= deadline) return DXGI_ERROR_WAIT_TIMEOUT;
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) return DXGI_ERROR_WAIT_TIMEOUT;
        WaitForEvents(deadline);
    }
}

void X11Duplication::ReleaseFrame() { frameHeld_ = false; }

void X11Duplication::TakeDamage(const xcb_xfixes_fetch_region_reply_t& region, HostFrame& frame) {
    const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(&region);
    const int count = xcb_xfixes_fetch_region_rectangles_length(&region);
    bool elsewhere = false;
    for (int i = 0; i < count; ++i) {
        // Our windows show the whole desktop: a change outside them on any
        // output changes their picture.
        const RECT inOutput{LONG{rects[i].x} - output_.left, LONG{rects[i].y} - output_.top,
                            LONG{rects[i].x} + rects[i].width - output_.left,
                            LONG{rects[i].y} + rects[i].height - output_.top};
        if (!X11OwnRepaints::InsideOwn(inOutput, ownRects_)) elsewhere = true;
        RECT clipped{std::max<LONG>(rects[i].x, output_.left), std::max<LONG>(rects[i].y, output_.top),
                     std::min<LONG>(LONG{rects[i].x} + rects[i].width, output_.right),
                     std::min<LONG>(LONG{rects[i].y} + rects[i].height, output_.bottom)};
        if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) continue;
        frame.dirty.push_back(RECT{clipped.left - output_.left, clipped.top - output_.top,
                                   clipped.right - output_.left, clipped.bottom - output_.top});
    }
    if (elsewhere) ownRepaints_.DesktopChanged();
}

void X11Duplication::AskForOwnWindows() {
    ownWindows_->Snapshot(ownIds_);
    ownPlaces_.clear();
    ownSizes_.clear();
    xcb_connection_t* c = connection_->Get();
    for (xcb_window_t window : ownIds_) {
        // A resize of our own window may paint nothing the damage would
        // report, yet the mirror must follow it: ask for its reshapes. And
        // the window's own selection of pointer motion keeps the motion
        // events of a warped pointer from reaching the root (real motion
        // arrives raw there anyway): ask for those too.
        if (std::find(watchedOwnIds_.begin(), watchedOwnIds_.end(), window) == watchedOwnIds_.end()) {
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_POINTER_MOTION;
            xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
            watchedOwnIds_.push_back(window);
        }
        ownPlaces_.push_back(xcb_translate_coordinates(c, window, connection_->Root(), 0, 0));
        ownSizes_.push_back(xcb_get_geometry(c, window));
    }
}

void X11Duplication::ReadOwnWindows() {
    xcb_connection_t* c = connection_->Get();
    ownRects_.clear();
    for (size_t i = 0; i < ownIds_.size(); ++i) {
        auto place = TakeReply(xcb_translate_coordinates_reply, c, ownPlaces_[i]);
        auto size = TakeReply(xcb_get_geometry_reply, c, ownSizes_[i]);
        if (!place || !size) continue;  // gone meanwhile
        const LONG left = place->dst_x - output_.left;
        const LONG top = place->dst_y - output_.top;
        ownRects_.push_back(RECT{left, top, left + size->width, top + size->height});
    }
}

void X11Duplication::AddOwnWindowAreas(HostFrame& frame) {
    const LONG width = output_.right - output_.left;
    const LONG height = output_.bottom - output_.top;
    for (const RECT& own : ownRects_) {
        const RECT clipped{std::max(own.left, LONG{0}), std::max(own.top, LONG{0}), std::min(own.right, width),
                           std::min(own.bottom, height)};
        if (clipped.left < clipped.right && clipped.top < clipped.bottom) frame.dirty.push_back(clipped);
    }
}

void X11Duplication::TakePointer(int32_t x, int32_t y, uint64_t shapeSerial) {
    if (x != pointerX_ || y != pointerY_ || shapeSerial != shapeSerial_) ownRepaints_.DesktopChanged();
    pointerX_ = x;
    pointerY_ = y;
    shapeSerial_ = shapeSerial;
}

bool X11Duplication::Poll(const PixelBlock& target, HostFrame& frame) {
    nextPoll_ = std::chrono::steady_clock::now() + pollPeriod_;
    // Made once for the output's size, then reused.
    pollPixels_.resize(size_t{target.width} * target.height * 4);
    pollRects_.assign(1, RECT{0, 0, LONG(target.width), LONG(target.height)});
    const PixelBlock fresh{pollPixels_.data(), target.width * 4, target.width, target.height};
    if (!reader_.Read(pollRects_, fresh)) return false;
    const size_t before = frame.dirty.size();
    const toolkit::SourceImage image{{fresh.data, fresh.rowPitch, fresh.width, fresh.height}};
    toolkit::CopyChangedTiles(image, pollRects_.front(), target, frame.dirty, pollTiles_);
    // A read slower than the refresh (a slow server, a loaded machine) still
    // leaves the thread half a period to rest.
    nextPoll_ = std::max(nextPoll_, std::chrono::steady_clock::now() + pollPeriod_ / 2);
    const bool elsewhere = std::any_of(frame.dirty.begin() + before, frame.dirty.end(),
                                       [&](const RECT& r) { return !X11OwnRepaints::InsideOwn(r, ownRects_); });
    if (elsewhere) ownRepaints_.DesktopChanged();
    return true;
}

bool X11Duplication::BuildFrame(const PixelBlock& target, HostFrame& frame) {
    xcb_connection_t* c = connection_->Get();
    const bool whole = firstFrame_;
    const bool ownReshaped = ownWindowsReshaped_;
    // Without DAMAGE, a refresh or a reshape of our windows reads the output.
    const bool poll = polling_ && !whole && (PollDue() || ownReshaped);
    const bool fetchDamage = !polling_ && damagePending_ && !whole;
    const bool readCursor = cursorChanged_ && connection_->Extensions().xfixes;
    damagePending_ = cursorChanged_ = pointerMoved_ = ownWindowsReshaped_ = false;

    // Every request first, then the replies.
    xcb_xfixes_fetch_region_cookie_t regionCookie{};
    if (whole) {
        if (!polling_) xcb_damage_subtract(c, damage_, XCB_NONE, XCB_NONE);
        AskForOwnWindows();
    } else if (fetchDamage) {
        xcb_damage_subtract(c, damage_, XCB_NONE, region_);
        regionCookie = xcb_xfixes_fetch_region(c, region_);
        AskForOwnWindows();
    } else if (poll) {
        AskForOwnWindows();
    }
    xcb_xfixes_get_cursor_image_cookie_t cursorCookie{};
    if (readCursor) cursorCookie = xcb_xfixes_get_cursor_image(c);
    // Also asked when only the image changed: a pointer warped by another
    // client sends no motion event of its own.
    const auto pointerCookie = xcb_query_pointer(c, connection_->Root());

    bool read = false;  // the dirty pixels are in the target already
    if (whole) {
        frame.dirty.push_back(RECT{0, 0, output_.right - output_.left, output_.bottom - output_.top});
        // Our windows as this frame shows them; later frames compare with it.
        ReadOwnWindows();
        ownRepaints_.Restart(ownRects_);
        if (polling_) nextPoll_ = std::chrono::steady_clock::now() + pollPeriod_;
    } else if (poll) {
        ReadOwnWindows();
        if (!Poll(target, frame)) return false;
        read = true;
        if (ownReshaped) AddOwnWindowAreas(frame);
        if (!frame.dirty.empty()) ownRepaints_.Filter(ownRects_, frame.dirty);
        toolkit::BoundDirtyRects(frame.dirty, output_.right - output_.left, output_.bottom - output_.top);
    } else if (fetchDamage) {
        auto region = TakeReply(xcb_xfixes_fetch_region_reply, c, regionCookie);
        ReadOwnWindows();
        if (!region) return false;
        TakeDamage(*region, frame);
        if (ownReshaped) AddOwnWindowAreas(frame);
        if (!frame.dirty.empty()) ownRepaints_.Filter(ownRects_, frame.dirty);
        toolkit::BoundDirtyRects(frame.dirty, output_.right - output_.left, output_.bottom - output_.top);
    }
    if (readCursor) {
        XcbPtr<xcb_generic_error_t> error;
        if (auto image = TakeReply(xcb_xfixes_get_cursor_image_reply, c, cursorCookie, &error)) {
            ConvertCursorImage(xcb_xfixes_get_cursor_image_cursor_image(image.get()), image->width, image->height,
                               image->xhot, image->yhot, shape_);
            shapeKnown_ = true;
            TakePointer(pointerX_, pointerY_, image->cursor_serial);
        } else if (error && error->error_code != kBadAccess) {
            // BadAccess only says the cursor's owner has gone; the last
            // shape stays. Anything else is worth a word.
            ReportXError("GetCursorImage", *error);
        }
    }
    if (auto pointer = TakeReply(xcb_query_pointer_reply, c, pointerCookie)) {
        TakePointer(pointer->root_x, pointer->root_y, shapeSerial_);
    } else if (connection_->Broken()) {
        return false;
    }
    if (!frame.dirty.empty()) {
        if (!read && !reader_.Read(frame.dirty, target)) return false;
        frame.lastPresentTime = Now();
        frame.accumulatedFrames = 1;
    }
    pointerReport_.Update(pointerX_, pointerY_, shapeKnown_ ? &shape_ : nullptr, shapeSerial_, Now(), whole, frame);
    firstFrame_ = false;
    return true;
}

}  // namespace platform::x11
