// Fakes for the three engine types the presentation loop is written over.
// They write what the loop asks of them into the running test's LoopScript
// and answer as the script says; the window, the events and the message
// queue stay real.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "MainWindow.h"
#include "ScriptedEngine.h"
#include "commonTypes.h"

struct StartThreadsArguments {
    INT singleOutput = 0;
    UINT outputCount = 0;
    HANDLE unexpectedErrorEvent = nullptr;
    HANDLE expectedErrorEvent = nullptr;
    HANDLE terminateThreadsEvent = nullptr;
    HANDLE sharedSurfaceHandle = nullptr;
    RECT desktopBounds{};
};

// By default output set-up succeeds and, as the real swap chain does,
// reports the window visible with WM_OCCLUSION_STATUS; the first drawing
// closes the window.
struct LoopScript : test_support::ScriptedEngine {
    LoopScript() {
        initializeOutput = [](int) {
            PostMessageW(MainWindow, WM_OCCLUSION_STATUS, 0, 0);
            return OUTCOME_SUCCESS;
        };
        renderToWindow = [](int, bool&) {
            PostMessageW(MainWindow, WM_CLOSE, 0, 0);
            return OUTCOME_SUCCESS;
        };
    }

    std::atomic<int> resizes{0};
    bool journalResizes = false;  // the window's own WM_SIZE at creation varies
    INT outputCount = 2;
    RECT desktopBounds{-1920, 0, 1920, 1080};

    std::vector<INT> initializeSingleOutputs;
    StartThreadsArguments lastStart;
    const TPOINTER_INFO* threadManagerPointerInfo = nullptr;
    bool renderGotThreadManagerPointerInfo = true;

    // "set", "clear" or "closed"; empty before StartThreads handed the events over.
    std::string EventStates() const;
};

// The script of the test that is running.
LoopScript& Script();
void SetScript(LoopScript* script);

class FakeOutputManager {
public:
    FakeOutputManager();
    ~FakeOutputManager();
    FakeOutputManager(const FakeOutputManager&) = delete;
    FakeOutputManager& operator=(const FakeOutputManager&) = delete;

    void NotifyWindowResized();
    TOUTCOME InitializeOutput(HWND window, INT singleOutput, INT& outputCount, RECT& desktopBounds);
    HANDLE GetSharedSurfaceHandle();
    TOUTCOME RenderToWindow(const TPOINTER_INFO& pointerInfo, bool& occluded);
    void ReleaseResources();
};

class FakeThreadManager {
public:
    FakeThreadManager();
    ~FakeThreadManager();
    FakeThreadManager(const FakeThreadManager&) = delete;
    FakeThreadManager& operator=(const FakeThreadManager&) = delete;

    TOUTCOME StartThreads(INT singleOutput, UINT outputCount, HANDLE unexpectedErrorEvent,
                          HANDLE expectedErrorEvent, HANDLE terminateThreadsEvent, HANDLE sharedSurfaceHandle,
                          const RECT& desktopBounds);
    TPOINTER_INFO& GetPointerInfo();
    void WaitForThreadTermination();
    void ReleaseThreads();

private:
    TPOINTER_INFO pointerInfo_{};
};

class FakeDynamicWait {
public:
    void Wait();
};
