#include "WaylandHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ScreencopyDuplication.h"
#include "WaylandWindow.h"
#include "hosts/x11/X11Host.h"
#include "hosts/x11/X11MessageBox.h"
#if SKYRIFT_HAVE_PORTAL
#include "hosts/wayland/portal/PortalOutputsStart.h"
#endif

namespace platform::wayland {

std::shared_ptr<WaylandHost> WaylandHost::Open(const std::string& displayName) {
    auto connection = WaylandConnection::Open(displayName);
    if (!connection) return nullptr;
    std::shared_ptr<WaylandHost> host(new WaylandHost(displayName, std::move(connection)));
    if (!host->globals_.Bind(*host->connection_)) return nullptr;
    host->canCapture_ = host->globals_.Screencopy() != nullptr && host->globals_.Shm() != nullptr;
    host->seenChanges_ = host->globals_.Changes();
    return host;
}

WaylandHost::WaylandHost(std::string displayName, std::unique_ptr<WaylandConnection> connection)
    : displayName_(std::move(displayName)), connection_(std::move(connection)) {}

WaylandHost::~WaylandHost() = default;

void WaylandHost::CatchUpLocked() {
    connection_->Roundtrip();
    if (globals_.Changes() == seenChanges_) return;
    seenChanges_ = globals_.Changes();
    generation_->fetch_add(1);
}

std::vector<HostOutputDesc> WaylandHost::OutputsLocked(std::vector<std::string>* names) const {
    std::vector<HostOutputDesc> outputs;
    for (const WaylandGlobals::Output* output : globals_.Ordered()) {
        outputs.push_back(DescribeOutput(output->current));
        if (names != nullptr) names->push_back(output->current.name);
    }
    return outputs;
}

std::vector<HostOutputDesc> WaylandHost::Enumerate() {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return OutputsLocked();
}

uint64_t WaylandHost::LayoutGeneration() {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return generation_->load();
}

HRESULT WaylandHost::OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                     std::unique_ptr<IHostDuplication>& duplication) {
    duplication.reset();
    std::vector<std::string> names;
    {
        std::lock_guard lock(mutex_);
        CatchUpLocked();
        if (connection_->Broken()) return E_ACCESSDENIED;
        // The layout moved on since the caller enumerated: it must start over.
        if (layoutGeneration != generation_->load()) return E_ACCESSDENIED;
        if (!canCapture_) return DXGI_ERROR_UNSUPPORTED;
        OutputsLocked(&names);
    }
    if (outputIndex >= names.size()) return E_INVALIDARG;
    const HRESULT opened =
        ScreencopyDuplication::Open(displayName_, names[outputIndex], generation_, layoutGeneration, clock_, duplication);
    // A change between the check above and the duplication's own watch
    // starting is caught here; the duplication then reports it lost.
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return opened;
}

bool WaylandHost::CaptureThroughPortal(std::string& failure) {
#if SKYRIFT_HAVE_PORTAL
    // The compositor's outputs name the streams that match them.
    auto compositorOutputs = [this] {
        std::lock_guard lock(mutex_);
        CatchUpLocked();
        return OutputsLocked();
    };
    auto reachable = [this] { return CanOpenInputDesktop(); };
    // As when the first session is refused: the reason in a box, and the
    // program ends with 0. The capture threads have ended before a rebuild
    // enumerates, and a toolkit may still run on another thread, so the
    // process ends without running destructors.
    auto giveUp = [this](const std::string& reason) {
        Show(std::wstring(reason.begin(), reason.end()), L"Velmar Skyrift", MB_OK | MB_ICONERROR);
        std::fflush(nullptr);
        std::_Exit(0);
    };
    portal_ = portal::StartPortalOutputs(clock_, compositorOutputs, reachable, giveUp, failure);
    return portal_ != nullptr;
#else
    failure = "This build of Velmar Skyrift cannot use the desktop portal.";
    return false;
#endif
}

bool WaylandHost::CanOpenInputDesktop() {
    std::lock_guard lock(mutex_);
    return connection_->Roundtrip();
}

x11::X11Host* WaylandHost::XWayland() {
    std::lock_guard lock(xwaylandMutex_);
    if (!xwaylandTried_) {
        xwaylandTried_ = true;
        xwayland_ = x11::X11Host::Open();
    }
    return xwayland_.get();
}

int WaylandHost::Show(const std::wstring& text, const std::wstring& caption, uint32_t type) {
    // xmessage on XWayland's display when there is one, else standard error.
    return x11::ShowMessageBox({}, text, caption, type);
}

std::unique_ptr<IHostWindow> WaylandHost::CreateTopLevel(const HostWindowParams& params) {
    uint32_t refreshHz = 60;
    {
        std::lock_guard lock(mutex_);
        const std::vector<HostOutputDesc> outputs = OutputsLocked();
        if (!outputs.empty()) refreshHz = outputs.front().refreshHz;
    }
    return WaylandWindow::Create(displayName_, params, refreshHz);
}

std::unique_ptr<IHostWindow> WaylandHost::WrapNative(uintptr_t nativeHandle) {
    x11::X11Host* xwayland = XWayland();
    if (xwayland == nullptr) return nullptr;
    return xwayland->Windows().WrapNative(nativeHandle);
}

}  // namespace platform::wayland
