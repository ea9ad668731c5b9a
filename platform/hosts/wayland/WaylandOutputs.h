// The Wayland host's outputs: the compositor's outputs with their xdg-output
// places and names, composed at the density of the densest one, their screen-copy duplications, and the layout
// generation that every output change moves on.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WaylandConnection.h"
#include "WaylandGlobals.h"
#include "seam/HostOutputs.h"
#include "hosts/toolkit/CompositorOutput.h"
#include "hosts/toolkit/MonotonicClock.h"

namespace platform::wayland {

class WaylandOutputs final : public IHostOutputs {
public:
    // `clock` is the host's, shared with every duplication.
    // Null when the compositor cannot be reached or does not answer, with
    // a sentence that says so in `problem`.
    static std::unique_ptr<WaylandOutputs> Open(const std::string& displayName, toolkit::MonotonicClock& clock,
                                                std::string& problem);
    ~WaylandOutputs() override;

    std::vector<HostOutputDesc> Enumerate() override;
    uint64_t LayoutGeneration() override;
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication) override;
    bool CanOpenInputDesktop() override;

    // The compositor offers the screen-copy protocol that duplication needs.
    bool CanCapture() const { return canCapture_; }
    // Every output as Enumerate describes it, with its place in logical units.
    std::vector<toolkit::CompositorOutput> Layout();
    // The refresh a new window presents at: the first output's, without
    // taking in changes.
    uint32_t WindowRefreshHz();

private:
    WaylandOutputs(std::string displayName, std::unique_ptr<WaylandConnection> connection, toolkit::MonotonicClock& clock);
    // Takes in every output change the compositor sent until now. Caller holds mutex_.
    void CatchUpLocked();
    std::vector<HostOutputDesc> OutputsLocked(std::vector<std::string>* names = nullptr,
                                              std::vector<RECT>* logical = nullptr) const;

    const std::string displayName_;
    toolkit::MonotonicClock& clock_;
    std::mutex mutex_;
    std::unique_ptr<WaylandConnection> connection_;
    WaylandGlobals globals_;
    bool canCapture_ = false;
    uint64_t seenChanges_ = 0;
    std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(1);
};

}  // namespace platform::wayland
