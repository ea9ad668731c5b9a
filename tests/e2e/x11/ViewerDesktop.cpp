#include "ViewerDesktop.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace x11e2e {

void ViewerDesktop::SetUp() {
    if (!x11test::ProgramOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<x11test::XvfbServer>("2048x768x24", ServerArguments());
    ASSERT_TRUE(server_->Running()) << "Xvfb did not start";
    x_ = xcb_connect(server_->Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(x_), 0);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
    // Giving the one output to "left" retires the automatic whole-screen monitor.
    Xrandr({"--setmonitor", "left", "1024/270x768/203+0+0", "screen"});
    Xrandr({"--setmonitor", "right", "1024/270x768/203+1024+0", "none"});
}

void ViewerDesktop::TearDown() {
    viewer_.reset();
    if (x_ != nullptr) xcb_disconnect(x_);
    server_.reset();
}

void ViewerDesktop::Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

void ViewerDesktop::Sync() { std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }

xcb_atom_t ViewerDesktop::Atom(const char* name) {
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        x_, xcb_intern_atom(x_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void ViewerDesktop::Xrandr(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"xrandr"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(x11test::RunTool(server_->Display(), command), 0);
}

void ViewerDesktop::PaintWallpaper(uint32_t variant) {
    PaintBlockWallpaper(x_, *screen_, variant);
    Sync();
}

void ViewerDesktop::SetTwoColourPointer() {
    SetTwoColourRootPointer(x_, *screen_);
    Sync();
}

void ViewerDesktop::MovePointer(int16_t x, int16_t y) {
    xcb_warp_pointer(x_, XCB_NONE, screen_->root, 0, 0, 0, 0, x, y);
    Sync();
}

std::vector<std::pair<xcb_window_t, std::string>> ViewerDesktop::TopLevelWindows() {
    std::vector<std::pair<xcb_window_t, std::string>> windows;
    ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x_, xcb_query_tree(x_, screen_->root), nullptr));
    if (!tree) return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_property_cookie_t> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(xcb_get_property(x_, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256));
    }
    for (int i = 0; i < count; ++i) {
        ReplyPtr<xcb_get_property_reply_t> name(xcb_get_property_reply(x_, names[size_t(i)], nullptr));
        if (!name || xcb_get_property_value_length(name.get()) == 0) continue;
        windows.emplace_back(children[i], std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                                                      size_t(xcb_get_property_value_length(name.get()))));
    }
    return windows;
}

::testing::AssertionResult ViewerDesktop::StartViewer(const std::vector<std::string>& arguments,
                                                      const std::string& program, const std::string& title) {
    viewer_ = std::make_unique<ViewerProcess>(server_->Display(), arguments, program);
    if (!viewer_->Started()) return ::testing::AssertionFailure() << program << " did not start";
    const std::optional<xcb_window_t> window = WaitForWindow(title);
    if (!window) return ::testing::AssertionFailure() << "no viewer window on the desktop; " << Diagnostics();
    viewerWindow_ = *window;
    return ::testing::AssertionSuccess();
}

std::optional<xcb_window_t> ViewerDesktop::WaitForWindow(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    do {
        for (const auto& [window, name] : TopLevelWindows()) {
            if (name != title) continue;
            ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, window), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) return window;
        }
        if (viewer_ && !viewer_->Running()) break;
        Pause();
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool ViewerDesktop::HasWindow(const std::string& title) {
    for (const auto& entry : TopLevelWindows()) {
        if (entry.second == title) return true;
    }
    return false;
}

void ViewerDesktop::RequestClose(xcb_window_t window) {
    // With no event mask the message goes to the window's creator.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    Sync();
}

std::optional<int> ViewerDesktop::CloseViewer() {
    RequestClose(viewerWindow_);
    return viewer_->WaitForExit(kDeadline);
}

Area ViewerDesktop::ViewerWindowArea() { return WindowArea(x_, viewerWindow_, screen_->root); }

PixelImage ViewerDesktop::Read(xcb_drawable_t drawable, const Area& area) { return ReadImage(x_, drawable, area); }

PixelImage ViewerDesktop::ReadViewer() {
    const Area area = ViewerWindowArea();
    return Read(viewerWindow_, Area{0, 0, area.Width(), area.Height()});
}

PixelImage ViewerDesktop::ReadDesktop() { return Read(screen_->root, kWholeDesktop); }

Area ViewerDesktop::InViewer(const Area& desktopArea, const Area& source) {
    const Area window = ViewerWindowArea();
    const auto map = [](int32_t value, int32_t origin, int32_t from, int32_t to) {
        return int32_t(double(value - origin) * to / from + (value >= origin ? 0.5 : -0.5));
    };
    return Area{map(desktopArea.left, source.left, source.Width(), window.Width()),
                map(desktopArea.top, source.top, source.Height(), window.Height()),
                map(desktopArea.right, source.left, source.Width(), window.Width()),
                map(desktopArea.bottom, source.top, source.Height(), window.Height())};
}

std::vector<Area> ViewerDesktop::AroundPointer() {
    ReplyPtr<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(x_, xcb_query_pointer(x_, screen_->root), nullptr));
    if (!pointer) return {};
    return {Area{pointer->root_x - 2 * kPointerSize, pointer->root_y - 2 * kPointerSize,
                 pointer->root_x + 2 * kPointerSize, pointer->root_y + 2 * kPointerSize}};
}

::testing::AssertionResult ViewerDesktop::ShowsStretched(const Area& source) {
    std::vector<Area> ignored = AroundPointer();
    ignored.push_back(ViewerWindowArea());
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    StretchMatch match;
    do {
        match = MatchStretched(ReadDesktop(), source, ReadViewer(), ignored, true);
        if (match.Matches()) break;
        Pause();
    } while (std::chrono::steady_clock::now() < deadline);
    // A match has counted every pixel; a mismatch is counted in full for the message.
    if (!match.Matches()) match = MatchStretched(ReadDesktop(), source, ReadViewer(), ignored, false);
    const uint64_t shownPixels = uint64_t(ViewerWindowArea().Width()) * ViewerWindowArea().Height();
    if (match.Matches() && match.compared * 2 > shownPixels) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << match.mismatched << " of " << match.compared
                                         << " compared pixels differ; first: " << match.firstMismatch << "; "
                                         << Diagnostics();
}

::testing::AssertionResult ViewerDesktop::ShowsStretchedWithItself(const Area& source, double decibels) {
    // The X server draws the pointer over the screen, not into it: the
    // viewer's own drawing of it has nothing to compare with.
    const std::vector<Area> ignored = AroundPointer();
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    double psnr = 0;
    do {
        psnr = StretchedPsnr(ReadDesktop(), source, ReadViewer(), ignored);
        if (psnr >= decibels) return ::testing::AssertionSuccess();
        Pause();
    } while (std::chrono::steady_clock::now() < deadline);
    return ::testing::AssertionFailure() << "PSNR " << psnr << " dB, wanted " << decibels << "; " << Diagnostics();
}

::testing::AssertionResult ViewerDesktop::GoesStill(std::chrono::milliseconds quiet) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    PixelImage last = ReadViewer();
    auto since = std::chrono::steady_clock::now();
    do {
        Pause();
        PixelImage now = ReadViewer();
        if (now.width != last.width || now.height != last.height || now.pixels != last.pixels) {
            last = std::move(now);
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since >= quiet) {
            return ::testing::AssertionSuccess();
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return ::testing::AssertionFailure() << "the viewer's picture kept changing; " << Diagnostics();
}

std::string ViewerDesktop::Diagnostics() {
    std::string text = "windows:";
    for (const auto& [window, name] : TopLevelWindows()) text += " \"" + name + "\"";
    if (viewer_) {
        text += viewer_->Running() ? "; viewer running" : "; viewer ended";
        text += "; viewer output: [" + viewer_->Output() + "]";
    }
    return text;
}

void ViewerDesktop::SaveScreenshot(const std::string& name) {
    const char* folder = std::getenv("SKYRIFT_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0' || !x11test::ProgramOnPath("import")) return;
    x11test::RunTool(server_->Display(), {"import", "-window", "root", std::string(folder) + "/" + name + ".png"});
}

}  // namespace x11e2e
