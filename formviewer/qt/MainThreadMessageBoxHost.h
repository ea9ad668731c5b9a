// The host as the form viewer installs it: everything goes to the host
// underneath, except message boxes, which become the toolkit's own boxes on
// the main thread. A worker that raises one (ClassifyFailure in the loop
// thread or a capture thread) waits until the main thread has shown it.
//
// The main thread serves such requests from its event loop, and also while
// it waits for the loop thread (ServePendingMessageBoxes), so a worker's box
// never waits for a main thread that is waiting for that worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <QObject>

#include "host/Host.h"

class TMainThreadMessageBoxHost final : public platform::IHost {
public:
    // Shows one box on the main thread and returns the button pressed.
    using TPresenter = std::function<int(const std::wstring& Text, const std::wstring& Caption, uint32_t Type)>;

    // Made on the main thread; `Context` lives on it (the application object).
    TMainThreadMessageBoxHost(platform::IHost& Inner, QObject* Context, TPresenter Presenter);
    ~TMainThreadMessageBoxHost() override;

    // Shows the boxes that other threads wait for, oldest first; main thread only.
    void ServePending();
    // For the end of the program: from now on the boxes of other threads are
    // shown by the host underneath, and those still waiting are sent there.
    void StopRouting();

    // The boxes of the toolkit.
    static int ShowToolkitMessageBox(const std::wstring& Text, const std::wstring& Caption, uint32_t Type);

    const char* Name() const override { return Inner.Name(); }
    platform::IHostClock& Clock() override { return Inner.Clock(); }
    platform::FaultPlan& Faults() override { return Inner.Faults(); }
    int ShowMessageBox(const std::wstring& Text, const std::wstring& Caption, uint32_t Type) override;
    std::unique_ptr<platform::IHostWindow> CreateTopLevelWindow(const platform::HostWindowParams& Params) override {
        return Inner.CreateTopLevelWindow(Params);
    }
    std::unique_ptr<platform::IHostWindow> WrapNativeWindow(uintptr_t NativeHandle) override {
        return Inner.WrapNativeWindow(NativeHandle);
    }
    std::vector<platform::HostOutputDesc> EnumerateOutputs() override { return Inner.EnumerateOutputs(); }
    uint64_t LayoutGeneration() override { return Inner.LayoutGeneration(); }
    HRESULT OpenDuplication(uint32_t OutputIndex, uint64_t LayoutGeneration,
                            std::unique_ptr<platform::IHostDuplication>& Duplication) override {
        return Inner.OpenDuplication(OutputIndex, LayoutGeneration, Duplication);
    }
    bool CanOpenInputDesktop() override { return Inner.CanOpenInputDesktop(); }

private:
    struct TRequest {
        std::wstring Text;
        std::wstring Caption;
        uint32_t Type = 0;
        int Result = 0;
        bool Answered = false;
        bool SentToInner = false;
    };

    platform::IHost& Inner;
    QObject* const Context;
    const TPresenter Presenter;
    const std::thread::id MainThread;

    std::mutex Mutex;  // guards what follows
    std::condition_variable Changed;
    std::deque<std::shared_ptr<TRequest>> Pending;
    bool Routing = true;
    bool Serving = false;
};

// Serves the pending boxes of the installed message box host, if there is one.
void ServePendingMessageBoxes();
