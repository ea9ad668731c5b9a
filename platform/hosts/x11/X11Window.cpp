#include "X11Window.h"

#include <algorithm>

#include <windows.h>

#include "X11Reply.h"
#include "X11WindowProperties.h"

namespace platform::x11 {

namespace {

constexpr uint32_t kWatchedEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_VISIBILITY_CHANGE |
                                    XCB_EVENT_MASK_EXPOSURE;
// Only the window's creator may take button presses: X lets one client have them.
constexpr uint32_t kOwnEvents = kWatchedEvents | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_POINTER_MOTION;

intptr_t PointParam(int16_t x, int16_t y) {
    return static_cast<intptr_t>((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

}  // namespace

std::unique_ptr<X11Window> X11Window::Create(const std::string& displayName, const HostWindowParams& params,
                                             Refresh refresh, std::shared_ptr<X11OwnWindows> own) {
    auto connection = X11Connection::Open(displayName);
    auto presenterConnection = X11Connection::Open(displayName);
    if (!connection || !presenterConnection) return nullptr;
    xcb_connection_t* c = connection->Get();
    const uint32_t width = std::clamp<uint32_t>(params.clientWidth, 1, 32767);
    const uint32_t height = std::clamp<uint32_t>(params.clientHeight, 1, 32767);
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {connection->Screen().black_pixel, kOwnEvents};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection->Root(), static_cast<int16_t>(params.x),
                      static_cast<int16_t>(params.y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, connection->Screen().root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    const X11WindowAtoms atoms = InternWindowAtoms(c);
    SetWindowProperties(c, window, atoms, params, width, height);
    xcb_flush(c);

    std::unique_ptr<X11Window> created(new X11Window(std::move(connection), window, true, width, height, false));
    created->wmProtocols_ = atoms.wmProtocols;
    created->wmDeleteWindow_ = atoms.wmDeleteWindow;
    created->presenter_ = std::make_unique<X11WindowPresenter>(std::move(presenterConnection), window, refresh.hz,
                                                               refresh.syncToBlank);
    created->Register(std::move(own));
    return created;
}

std::unique_ptr<X11Window> X11Window::Wrap(const std::string& displayName, xcb_window_t window, Refresh refresh,
                                           std::shared_ptr<X11OwnWindows> own) {
    auto connection = X11Connection::Open(displayName);
    auto presenterConnection = X11Connection::Open(displayName);
    if (!connection || !presenterConnection) return nullptr;
    xcb_connection_t* c = connection->Get();
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &kWatchedEvents);
    auto geometryCookie = xcb_get_geometry(c, window);
    auto attributesCookie = xcb_get_window_attributes(c, window);
    auto geometry = TakeReply(xcb_get_geometry_reply, c, geometryCookie);
    auto attributes = TakeReply(xcb_get_window_attributes_reply, c, attributesCookie);
    if (!geometry || !attributes) return nullptr;
    std::unique_ptr<X11Window> wrapped(new X11Window(std::move(connection), window, false, geometry->width,
                                                     geometry->height,
                                                     attributes->map_state == XCB_MAP_STATE_VIEWABLE));
    wrapped->presenter_ = std::make_unique<X11WindowPresenter>(std::move(presenterConnection), window, refresh.hz,
                                                               refresh.syncToBlank);
    wrapped->Register(std::move(own));
    return wrapped;
}

X11Window::X11Window(std::unique_ptr<X11Connection> connection, xcb_window_t window, bool owned, uint32_t width,
                     uint32_t height, bool mapped)
    : connection_(std::move(connection)), window_(window), owned_(owned), width_(width), height_(height), mapped_(mapped) {
    visible_ = mapped_;
}

void X11Window::Register(std::shared_ptr<X11OwnWindows> own) {
    own_ = std::move(own);
    if (own_) own_->Add(window_);
}

X11Window::~X11Window() {
    if (own_) own_->Remove(window_);
    // The presenter's pixmaps go first, while the window still exists.
    presenter_.reset();
    if (owned_ && !destroyed_) xcb_destroy_window(connection_->Get(), window_);
    xcb_flush(connection_->Get());
}

void X11Window::Show(bool show) {
    if (!owned_ || destroyed_) return;
    if (show) {
        xcb_map_window(connection_->Get(), window_);
    } else {
        xcb_unmap_window(connection_->Get(), window_);
    }
    xcb_flush(connection_->Get());
}

void X11Window::GetClientSize(uint32_t& width, uint32_t& height) {
    width = width_.load();
    height = height_.load();
}

void X11Window::SetClientSize(uint32_t width, uint32_t height) {
    const uint32_t values[] = {std::clamp<uint32_t>(width, 1, 32767), std::clamp<uint32_t>(height, 1, 32767)};
    xcb_configure_window(connection_->Get(), window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(connection_->Get());
}

void X11Window::UpdateVisibility() {
    const bool visible = mapped_ && !obscured_ && !destroyed_ && !connection_->Broken();
    if (visible == visible_.load()) return;
    visible_ = visible;
    if (sink_ != nullptr) sink_->OnVisibilityChanged(visible);
}

void X11Window::Handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
        case XCB_CLIENT_MESSAGE: {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (message.type == wmProtocols_ && message.data.data32[0] == wmDeleteWindow_ && sink_ != nullptr) {
                sink_->OnCloseRequested();
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            if (configure.window != window_) break;
            if (configure.width == width_.load() && configure.height == height_.load()) break;
            width_ = configure.width;
            height_ = configure.height;
            if (sink_ != nullptr) sink_->OnClientResized(configure.width, configure.height);
            break;
        }
        case XCB_MAP_NOTIFY:
            mapped_ = true;
            UpdateVisibility();
            break;
        case XCB_UNMAP_NOTIFY:
            mapped_ = false;
            UpdateVisibility();
            break;
        case XCB_DESTROY_NOTIFY:
            // Our own window's children report here too.
            if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window != window_) break;
            destroyed_ = true;
            UpdateVisibility();
            if (sink_ != nullptr) sink_->OnDestroyed();
            break;
        case XCB_VISIBILITY_NOTIFY:
            obscured_ = reinterpret_cast<const xcb_visibility_notify_event_t&>(event).state ==
                        XCB_VISIBILITY_FULLY_OBSCURED;
            UpdateVisibility();
            break;
        case XCB_EXPOSE:
            if (reinterpret_cast<const xcb_expose_event_t&>(event).count == 0) presenter_->Repaint();
            break;
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
            const bool press = (event.response_type & 0x7F) == XCB_KEY_PRESS;
            if (sink_ != nullptr) sink_->OnInput(press ? WM_KEYDOWN : WM_KEYUP, key.detail, 0);
            break;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
            const bool press = (event.response_type & 0x7F) == XCB_BUTTON_PRESS;
            uint32_t message = 0;
            if (button.detail == 1) message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (button.detail == 3) message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (message != 0 && sink_ != nullptr) sink_->OnInput(message, 0, PointParam(button.event_x, button.event_y));
            break;
        }
        case XCB_MOTION_NOTIFY: {
            const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
            if (sink_ != nullptr) sink_->OnInput(WM_MOUSEMOVE, 0, PointParam(motion.event_x, motion.event_y));
            break;
        }
        default:
            break;
    }
}

void X11Window::Pump() {
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_->Get())}) Handle(*event);
    if (connection_->Broken() && !closeReported_) {
        // The server is gone: the program is asked to close, once.
        closeReported_ = true;
        UpdateVisibility();
        if (sink_ != nullptr) sink_->OnCloseRequested();
    }
}

void X11Window::Present(const ConstPixelBlock& image) {
    presenter_->Present(image, width_.load(), height_.load());
}

void X11Window::PresentChanged(const ConstPixelBlock& image, const RECT* changed, uint32_t changedCount) {
    presenter_->Present(image, width_.load(), height_.load(), changed, changedCount);
}

bool X11Window::OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage) {
    return presenter_->OfferStorage(width, height, storage);
}

bool X11Window::PresentStored(uint64_t generation, uint32_t index, const RECT* changed, uint32_t changedCount,
                              uint32_t& next) {
    return presenter_->PresentStored(generation, index, changed, changedCount, width_.load(), height_.load(), next);
}

void X11Window::WaitForVerticalBlank() { presenter_->WaitForVerticalBlank(); }

}  // namespace platform::x11
