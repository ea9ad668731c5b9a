// The simulated host: a complete, deterministic host behind the seam, for
// tests and for running the programs without a display. Its clock, windows,
// outputs and message boxes are in memory; the simulated desktop installs
// itself as the duplication provider.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimulatedClock.h"
#include "SimulatedWindow.h"
#include "host/Host.h"

namespace platform::sim {

class SimulatedHost : public IHost {
public:
    struct MessageBoxRecord {
        std::wstring text;
        std::wstring caption;
        uint32_t type = 0;
        std::thread::id thread;
    };

    using DuplicationProvider =
        std::function<HRESULT(uint32_t outputIndex, uint64_t layoutGeneration,
                              std::unique_ptr<IHostDuplication>& duplication)>;

    explicit SimulatedHost(SimulatedClock::Mode mode = SimulatedClock::Mode::Test);

    // A fresh host with a test clock, installed for the whole process, so
    // that every test starts from a clean plan, clock and record.
    static std::shared_ptr<SimulatedHost> InstallForTest();

    const char* Name() const override { return "simulated"; }
    SimulatedClock& Clock() override { return clock_; }
    FaultPlan& Faults() override { return faults_; }

    // Recorded, echoed to stderr as "<caption>: <text>", answered with IDOK.
    int ShowMessageBox(const std::wstring& text, const std::wstring& caption, uint32_t type) override;

    std::unique_ptr<IHostWindow> CreateTopLevelWindow(const HostWindowParams& params) override;
    // Any handle gives a shown window that remembers it.
    std::unique_ptr<IHostWindow> WrapNativeWindow(uintptr_t nativeHandle) override;

    std::vector<HostOutputDesc> EnumerateOutputs() override;
    uint64_t LayoutGeneration() override;
    // Through the installed provider; DXGI_ERROR_UNSUPPORTED without one.
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication) override;
    bool CanOpenInputDesktop() override;

    // ---- test controls and observations (any thread)
    std::vector<MessageBoxRecord> MessageBoxes() const;
    void ClearMessageBoxes();
    // Replaces the outputs and starts a new layout generation.
    void SetOutputs(std::vector<HostOutputDesc> outputs);
    void SetDuplicationProvider(DuplicationProvider provider);
    void SetCanOpenInputDesktop(bool canOpen);
    // Native windows not yet destroyed, oldest first.
    std::vector<std::shared_ptr<SimulatedWindow>> Windows() const;

private:
    std::unique_ptr<IHostWindow> Register(std::shared_ptr<SimulatedWindow> window);

    SimulatedClock clock_;
    FaultPlan faults_;

    mutable std::mutex mutex_;
    std::vector<MessageBoxRecord> messageBoxes_;
    std::vector<HostOutputDesc> outputs_;
    uint64_t layoutGeneration_ = 1;
    DuplicationProvider duplicationProvider_;
    bool canOpenInputDesktop_ = true;
    std::vector<std::weak_ptr<SimulatedWindow>> windows_;
};

}  // namespace platform::sim
