#include "WaylandHost.h"

#include <cstdio>
#include <cstdlib>

#include "hosts/toolkit/TextEncoding.h"

#if SKYRIFT_HAVE_PORTAL
#include "hosts/portal/PortalOutputsStart.h"
#endif

namespace platform::wayland {

std::shared_ptr<WaylandHost> WaylandHost::Open(const std::string& displayName, std::string* problem) {
    std::shared_ptr<WaylandHost> host(new WaylandHost());
    std::string why;
    host->outputs_ = WaylandOutputs::Open(displayName, host->clock_, why);
    if (problem != nullptr) *problem = why;
    if (!host->outputs_) return nullptr;
    host->windows_ = std::make_unique<WaylandWindows>(displayName, *host->outputs_);
    return host;
}

WaylandHost::~WaylandHost() = default;

bool WaylandHost::CaptureThroughPortal(std::string& failure) {
#if SKYRIFT_HAVE_PORTAL
    // The compositor's outputs name the streams that match them.
    auto compositorOutputs = [this] { return outputs_->Layout(); };
    auto reachable = [this] { return outputs_->CanOpenInputDesktop(); };
    // As when the first session is refused: the reason in a box, and the
    // program ends with 0. The capture threads have ended before a rebuild
    // enumerates, and a toolkit may still run on another thread, so the
    // process ends without running destructors.
    auto giveUp = [this](const std::string& reason) {
        messageBoxes_.Show(toolkit::FromUtf8(reason), L"Velmar Skyrift", MB_OK | MB_ICONERROR);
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

}  // namespace platform::wayland
