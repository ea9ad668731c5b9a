// The X11 host's outputs: its RandR monitors, their DAMAGE-driven
// duplications, and the layout generation that every notice of a layout
// change moves on.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/toolkit/MonotonicClock.h"
#include "X11Connection.h"
#include "X11OwnWindows.h"
#include "X11Window.h"
#include "seam/HostOutputs.h"

namespace platform::x11 {

class X11Outputs final : public IHostOutputs {
public:
    // `connection` already watches the layout; `clock` and `ownWindows` are
    // the host's, shared with every duplication.
    X11Outputs(std::string displayName, std::unique_ptr<X11Connection> connection, toolkit::MonotonicClock& clock,
               std::shared_ptr<X11OwnWindows> ownWindows);

    std::vector<HostOutputDesc> Enumerate() override;
    uint64_t LayoutGeneration() override;
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication) override;
    bool CanOpenInputDesktop() override;

    // How often, and whether in step with the vertical blank, a new window
    // presents: after the first output.
    X11Window::Refresh WindowRefresh();

private:
    // Takes in every layout notice the server sent until now. Caller holds mutex_.
    void CatchUpLocked();

    const std::string displayName_;
    toolkit::MonotonicClock& clock_;
    const std::shared_ptr<X11OwnWindows> ownWindows_;
    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
    std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(1);
};

}  // namespace platform::x11
