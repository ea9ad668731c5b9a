#include "X11Host.h"

#include <cstdlib>

#include "X11Duplication.h"
#include "X11LayoutWatch.h"
#include "X11MessageBox.h"
#include "X11Monitors.h"
#include "X11Reply.h"
#include "X11Window.h"

namespace platform::x11 {

std::shared_ptr<X11Host> X11Host::Open(const std::string& displayName, std::string* problem) {
    std::string name = displayName;
    if (name.empty()) {
        const char* fromEnvironment = std::getenv("DISPLAY");
        if (fromEnvironment == nullptr || *fromEnvironment == '\0') {
            if (problem != nullptr) *problem = "no X display is named (DISPLAY is not set)";
            return nullptr;
        }
        name = fromEnvironment;
    }
    std::string why;
    auto connection = X11Connection::Open(name, &why);
    if (!connection) {
        if (problem != nullptr) *problem = "cannot open the X display \"" + name + "\": " + why;
        return nullptr;
    }
    WatchLayout(*connection);
    xcb_flush(connection->Get());
    X11PixelFormat rootFormat = X11PixelFormat::OfRoot(*connection);
    return std::shared_ptr<X11Host>(new X11Host(std::move(name), std::move(connection), std::move(rootFormat)));
}

X11Host::X11Host(std::string displayName, std::unique_ptr<X11Connection> connection, X11PixelFormat rootFormat)
    : displayName_(std::move(displayName)), connection_(std::move(connection)), rootFormat_(std::move(rootFormat)) {}

void X11Host::CatchUpLocked() {
    // After the round trip every notice of an earlier change is queued.
    connection_->Sync();
    bool changed = false;
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_->Get())}) {
        if (IsLayoutNotice(*connection_, *event)) changed = true;
    }
    if (changed) generation_->fetch_add(1);
}

uint64_t X11Host::LayoutGeneration() {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return generation_->load();
}

std::vector<HostOutputDesc> X11Host::Enumerate() {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return ReadOutputs(*connection_);
}

X11Window::Refresh X11Host::WindowRefresh() {
    std::lock_guard lock(mutex_);
    X11Window::Refresh refresh;
    const std::vector<HostOutputDesc> outputs = ReadOutputs(*connection_, &refresh.syncToBlank);
    if (!outputs.empty()) refresh.hz = outputs.front().refreshHz;
    return refresh;
}

HRESULT X11Host::OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                 std::unique_ptr<IHostDuplication>& duplication) {
    duplication.reset();
    std::vector<HostOutputDesc> outputs;
    {
        std::lock_guard lock(mutex_);
        CatchUpLocked();
        if (connection_->Broken()) return E_ACCESSDENIED;
        // The layout moved on since the caller enumerated: it must start over.
        if (layoutGeneration != generation_->load()) return E_ACCESSDENIED;
        outputs = ReadOutputs(*connection_);
    }
    if (outputIndex >= outputs.size()) return E_INVALIDARG;
    const HRESULT opened = X11Duplication::Open(displayName_, outputs[outputIndex].desktop,
                                                outputs[outputIndex].refreshHz, generation_,
                                                layoutGeneration, ownWindows_, clock_, duplication);
    // A change between the check above and the duplication's own watch
    // starting is caught here; the duplication then reports it lost.
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return opened;
}

bool X11Host::CanOpenInputDesktop() {
    std::lock_guard lock(mutex_);
    return connection_->Sync();
}

int X11Host::Show(const std::wstring& text, const std::wstring& caption, uint32_t type) {
    return x11::ShowMessageBox(displayName_, text, caption, type);
}

std::unique_ptr<IHostWindow> X11Host::CreateTopLevel(const HostWindowParams& params) {
    return X11Window::Create(displayName_, params, WindowRefresh(), ownWindows_);
}

std::unique_ptr<IHostWindow> X11Host::WrapNative(uintptr_t nativeHandle) {
    if (nativeHandle == 0 || nativeHandle > UINT32_MAX) return nullptr;
    return X11Window::Wrap(displayName_, static_cast<xcb_window_t>(nativeHandle), WindowRefresh(), ownWindows_);
}

}  // namespace platform::x11
