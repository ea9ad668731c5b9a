#include "WaylandWindow.h"

#include <algorithm>
#include <thread>

#include "WaylandProtocols.h"

#include "hosts/toolkit/TextEncoding.h"

namespace platform::wayland {

namespace {

// A surface that gets no frame callback for this long is not being shown.
constexpr std::chrono::milliseconds kOcclusionTimeout{250};
constexpr std::chrono::seconds kConfigureTimeout{5};
// How long a present waits for the compositor to let go of the buffer to
// draw into next; it lets go of one as soon as it takes the one after.
constexpr std::chrono::milliseconds kReleaseTimeout{100};
constexpr char kAppId[] = "VelmarSkyrift";

WaylandWindow& Of(void* data) { return *static_cast<WaylandWindow*>(data); }

const xdg_surface_listener kSurfaceListener{
    [](void* data, xdg_surface*, uint32_t serial) { Of(data).OnSurfaceConfigure(serial); }};

const xdg_toplevel_listener kToplevelListener{
    [](void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
        Of(data).OnToplevelConfigure(width, height);
    },
    [](void* data, xdg_toplevel*) { Of(data).OnClose(); },
    [](void*, xdg_toplevel*, int32_t, int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

const zxdg_toplevel_decoration_v1_listener kDecorationListener{[](void*, zxdg_toplevel_decoration_v1*, uint32_t) {}};

const wl_callback_listener kFrameListener{[](void* data, wl_callback*, uint32_t) { Of(data).OnFrameDone(); }};

}  // namespace

std::unique_ptr<WaylandWindow> WaylandWindow::Create(const std::string& displayName, const HostWindowParams& params,
                                                     uint32_t refreshHz) {
    auto connection = WaylandConnection::Open(displayName);
    if (!connection) return nullptr;
    const uint32_t width = std::clamp<uint32_t>(params.clientWidth, 1, 32767);
    const uint32_t height = std::clamp<uint32_t>(params.clientHeight, 1, 32767);
    std::unique_ptr<WaylandWindow> created(new WaylandWindow(std::move(connection), width, height, refreshHz));
    if (!created->SetUp(params)) return nullptr;
    return created;
}

WaylandWindow::WaylandWindow(std::unique_ptr<WaylandConnection> connection, uint32_t width, uint32_t height,
                             uint32_t refreshHz)
    : connection_(std::move(connection)),
      period_(std::chrono::nanoseconds(1'000'000'000LL / std::max<uint32_t>(refreshHz, 1))),
      width_(width),
      height_(height),
      logicalWidth_(width),
      logicalHeight_(height) {}

bool WaylandWindow::SetUp(const HostWindowParams& params) {
    if (!globals_.Bind(*connection_)) return false;
    if (globals_.Compositor() == nullptr || globals_.Shm() == nullptr || globals_.WmBase() == nullptr) return false;
    surface_ = wl_compositor_create_surface(globals_.Compositor());
    xdgSurface_ = xdg_wm_base_get_xdg_surface(globals_.WmBase(), surface_);
    xdg_surface_add_listener(xdgSurface_, &kSurfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
    xdg_toplevel_set_title(toplevel_, toolkit::ToUtf8(params.title).c_str());
    xdg_toplevel_set_app_id(toplevel_, kAppId);
    if (globals_.DecorationManager() != nullptr) {
        decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(globals_.DecorationManager(), toplevel_);
        zxdg_toplevel_decoration_v1_add_listener(decoration_, &kDecorationListener, this);
        zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    presenter_ = std::make_unique<WaylandSurfacePresenter>(globals_.Shm(), surface_);
    scale_ = std::make_unique<WaylandSurfaceScale>(globals_, surface_);
    cursor_ = std::make_unique<WaylandPointerCursor>(globals_, surface_);
    // The first commit, without a buffer, asks for the first configure.
    wl_surface_commit(surface_);
    connection_->Flush();
    return !connection_->Broken();
}

WaylandWindow::~WaylandWindow() {
    std::lock_guard lock(mutex_);
    if (frameCallback_ != nullptr) wl_callback_destroy(frameCallback_);
    presenter_.reset();
    cursor_.reset();
    scale_.reset();
    if (decoration_ != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration_);
    if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
    if (xdgSurface_ != nullptr) xdg_surface_destroy(xdgSurface_);
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    connection_->Flush();
}

void WaylandWindow::OnToplevelConfigure(int32_t width, int32_t height) {
    configuredWidth_ = width;
    configuredHeight_ = height;
}

void WaylandWindow::OnSurfaceConfigure(uint32_t serial) {
    xdg_surface_ack_configure(xdgSurface_, serial);
    configured_ = true;
    if (configuredWidth_ <= 0 || configuredHeight_ <= 0) return;
    const auto width = static_cast<uint32_t>(std::min(configuredWidth_, 32767));
    const auto height = static_cast<uint32_t>(std::min(configuredHeight_, 32767));
    if (width == logicalWidth_ && height == logicalHeight_) return;
    logicalWidth_ = width;
    logicalHeight_ = height;
    width_ = scale_->ToPixels(width);
    height_ = scale_->ToPixels(height);
    resizePending_ = true;
}

void WaylandWindow::FollowScaleLocked() {
    scale_->Refresh();
    if (!scale_->TakeChange()) return;
    cursor_->SetScale(scale_->WholeScale());
    const uint32_t width = scale_->ToPixels(logicalWidth_);
    const uint32_t height = scale_->ToPixels(logicalHeight_);
    if (width == width_.load() && height == height_.load()) return;
    width_ = width;
    height_ = height;
    resizePending_ = true;
}

void WaylandWindow::OnFrameDone() {
    if (frameCallback_ != nullptr) wl_callback_destroy(frameCallback_);
    frameCallback_ = nullptr;
    lastBlank_ = std::chrono::steady_clock::now();
    if (occluded_) {
        occluded_ = false;
        UpdateVisibilityLocked();
    }
}

void WaylandWindow::UpdateVisibilityLocked() {
    const bool visible = shown_ && !occluded_ && !connection_->Broken();
    if (visible == visible_.load()) return;
    visible_ = visible;
    visibilityPending_ = true;
}

bool WaylandWindow::AwaitConfigure() {
    if (configured_) return true;
    const auto deadline = std::chrono::steady_clock::now() + kConfigureTimeout;
    return connection_->DispatchUntil([this] { return configured_; }, deadline);
}

void WaylandWindow::Show(bool show) {
    std::lock_guard lock(mutex_);
    if (show == shown_) return;
    if (show) {
        if (!AwaitConfigure()) return;
        FollowScaleLocked();
        shown_ = true;
        CommitFrame(presenter_->Repaint(width_.load(), height_.load()));
    } else {
        // Unmapped; mapping it again starts over with a bufferless commit.
        wl_surface_attach(surface_, nullptr, 0, 0);
        wl_surface_commit(surface_);
        configured_ = false;
        shown_ = false;
        connection_->Flush();
    }
    UpdateVisibilityLocked();
}

void WaylandWindow::GetClientSize(uint32_t& width, uint32_t& height) {
    width = width_.load();
    height = height_.load();
}

void WaylandWindow::SetClientSize(uint32_t width, uint32_t height) {
    // A floating window takes the size of its next buffer; a tiled one gets
    // its size from the compositor's next configure.
    std::lock_guard lock(mutex_);
    logicalWidth_ = std::clamp<uint32_t>(scale_->ToLogical(width), 1, 32767);
    logicalHeight_ = std::clamp<uint32_t>(scale_->ToLogical(height), 1, 32767);
    width_ = scale_->ToPixels(logicalWidth_);
    height_ = scale_->ToPixels(logicalHeight_);
}

void WaylandWindow::Pump() {
    bool resized = false;
    bool close = false;
    bool visibilityChanged = false;
    {
        std::lock_guard lock(mutex_);
        connection_->DispatchPending();
        FollowScaleLocked();
        if (connection_->Broken() && !closeReported_) {
            // The compositor is gone: the program is asked to close, once.
            closeReported_ = true;
            closePending_ = true;
            UpdateVisibilityLocked();
        }
        std::swap(resized, resizePending_);
        std::swap(close, closePending_);
        std::swap(visibilityChanged, visibilityPending_);
    }
    if (sink_ == nullptr) return;
    if (resized) sink_->OnClientResized(width_.load(), height_.load());
    if (visibilityChanged) sink_->OnVisibilityChanged(visible_.load());
    if (close) sink_->OnCloseRequested();
}

void WaylandWindow::CommitFrame(bool committed) {
    if (!committed) return;
    if (frameCallback_ == nullptr) {
        frameCallback_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frameCallback_, &kFrameListener, this);
    }
    // The buffer just attached was drawn at the scale of now.
    scale_->Apply(logicalWidth_, logicalHeight_);
    wl_surface_commit(surface_);
    connection_->Flush();
}

void WaylandWindow::Present(const ConstPixelBlock& image) {
    std::lock_guard lock(mutex_);
    if (!shown_ || !configured_) return;
    FollowScaleLocked();
    CommitFrame(presenter_->Present(image, width_.load(), height_.load(), nullptr, 0));
}

void WaylandWindow::PresentChanged(const ConstPixelBlock& image, const RECT* changed, uint32_t changedCount) {
    std::lock_guard lock(mutex_);
    if (!shown_ || !configured_) return;
    FollowScaleLocked();
    CommitFrame(presenter_->Present(image, width_.load(), height_.load(), changed, changedCount));
}

bool WaylandWindow::OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage) {
    std::lock_guard lock(mutex_);
    storage.buffers.clear();
    if (connection_->Broken() || width != width_.load() || height != height_.load()) return false;
    return presenter_->OfferStorage(width, height, storage);
}

bool WaylandWindow::PresentStored(uint64_t generation, uint32_t index, const RECT* changed, uint32_t changedCount,
                                  uint32_t& next) {
    std::lock_guard lock(mutex_);
    // Not shown, the caller's copying present drops the image as well.
    if (connection_->Broken() || !shown_ || !configured_) return false;
    FollowScaleLocked();
    bool committed = false;
    if (!presenter_->PresentStored(generation, index, changed, changedCount, width_.load(), height_.load(), next,
                                   committed)) {
        return false;
    }
    CommitFrame(committed);
    connection_->DispatchPending();
    if (presenter_->StoredBusy(next)) {
        const auto deadline = std::chrono::steady_clock::now() + kReleaseTimeout;
        connection_->DispatchUntil([this, next] { return !presenter_->StoredBusy(next); }, deadline);
    }
    return true;
}

void WaylandWindow::WaitForVerticalBlank() {
    std::unique_lock lock(mutex_);
    if (frameCallback_ != nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + kOcclusionTimeout;
        if (!connection_->DispatchUntil([this] { return frameCallback_ == nullptr; }, deadline)) {
            occluded_ = true;
            UpdateVisibilityLocked();
        }
        return;
    }
    // Nothing on its way to the screen: keep to the refresh all the same.
    const auto next = lastBlank_ + period_;
    lock.unlock();
    if (next > std::chrono::steady_clock::now()) std::this_thread::sleep_until(next);
    lock.lock();
    lastBlank_ = std::chrono::steady_clock::now();
}

uint64_t WaylandWindow::CommitCount() {
    std::lock_guard lock(mutex_);
    return presenter_->CommitCount();
}

std::vector<RECT> WaylandWindow::CommittedDamage() {
    std::lock_guard lock(mutex_);
    return presenter_->CommittedDamage();
}

uint32_t WaylandWindow::Scale120() {
    std::lock_guard lock(mutex_);
    return scale_->Scale120();
}

uint64_t WaylandWindow::CursorSetCount() {
    std::lock_guard lock(mutex_);
    return cursor_->SetCount();
}

}  // namespace platform::wayland
