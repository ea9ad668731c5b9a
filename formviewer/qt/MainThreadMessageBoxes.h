// The message boxes of the form viewer: the toolkit's own boxes on the main
// thread. A worker that raises one (ClassifyFailure in the loop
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

#include "seam/HostMessageBoxes.h"

class TMainThreadMessageBoxes final : public platform::IHostMessageBoxes {
public:
    // Shows one box on the main thread and returns the button pressed.
    using TPresenter = std::function<int(const std::wstring& Text, const std::wstring& Caption, uint32_t Type)>;

    // Made on the main thread; `Context` lives on it (the application object).
    TMainThreadMessageBoxes(platform::IHostMessageBoxes& Inner, QObject* Context, TPresenter Presenter);
    ~TMainThreadMessageBoxes() override;

    // Installs a host that is the current one with these boxes in front of
    // its own; main thread, before any other thread raises a box.
    static std::shared_ptr<TMainThreadMessageBoxes> Install(QObject* Context, TPresenter Presenter);

    // Shows the boxes that other threads wait for, oldest first; main thread only.
    void ServePending();
    // For the end of the program: from now on the boxes of other threads are
    // shown by the host underneath, and those still waiting are sent there.
    void StopRouting();

    // The boxes of the toolkit.
    static int ShowToolkitMessageBox(const std::wstring& Text, const std::wstring& Caption, uint32_t Type);

    int Show(const std::wstring& Text, const std::wstring& Caption, uint32_t Type) override;

private:
    struct TRequest {
        std::wstring Text;
        std::wstring Caption;
        uint32_t Type = 0;
        int Result = 0;
        bool Answered = false;
        bool SentToInner = false;
    };

    platform::IHostMessageBoxes& Inner;
    QObject* const Context;
    const TPresenter Presenter;
    const std::thread::id MainThread;

    std::mutex Mutex;  // guards what follows
    std::condition_variable Changed;
    std::deque<std::shared_ptr<TRequest>> Pending;
    bool Routing = true;
    bool Serving = false;
};

// Serves the pending boxes of the installed main-thread boxes, if there are any.
void ServePendingMessageBoxes();
