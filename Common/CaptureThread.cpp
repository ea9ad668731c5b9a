#include "CaptureThread.h"

#include <exception>
#include <optional>
#include <string>

#include "AssertionFailure.h"
#include "CommonUnit.h"
#include "Displaymanager.h"
#include "DuplicationManager.h"
#include "SharedSurfaceKeys.h"

namespace {

constexpr DWORD FRAME_KEYED_MUTEX_TIMEOUT_MS = 1000;

void AppendNarrow(std::wstring& Text, const char* Narrow) {
    // Exception texts are plain ASCII; any other byte is shown as itself.
    for (const char* Character = Narrow; Character && *Character; ++Character)
        Text += static_cast<wchar_t>(static_cast<unsigned char>(*Character));
}

std::wstring DescribeException(const std::exception_ptr& Escaped) {
    std::wstring Text;
    try {
        std::rethrow_exception(Escaped);
    } catch (const TAssertionFailure& Failure) {
        AppendNarrow(Text, Failure.Text);
        Text += L" (";
        AppendNarrow(Text, Failure.Source);
        Text += L", line " + std::to_wstring(Failure.Line) + L")";
    } catch (const std::exception& Failure) {
        AppendNarrow(Text, Failure.what());
    } catch (...) {
        Text = L"Unknown exception in capture thread";
    }
    return Text;
}

// An exception took the place of an outcome: tell the user, then the loop.
void ReportEscapedException(const std::exception_ptr& Escaped, HANDLE UnexpectedErrorEvent) noexcept {
    try {
        ShowErrorMessage(DescribeException(Escaped).c_str(), L"Error", 0);
    } catch (...) {
        // No memory left to describe it; the fixed text needs none.
        ShowErrorMessage(L"Out of memory in capture thread", L"Error", 0);
    }
    SetEvent(UnexpectedErrorEvent);
}

// One run of a capture thread over its TTHREAD_DATA.
class TCaptureRun {
public:
    // The display manager first, then the duplication manager.
    explicit TCaptureRun(const TTHREAD_DATA& Data)
        : Data(Data), DisplayManager(std::in_place), DuplicationManager(std::in_place), OutputDesc{}, CurrentFrame{} {}
    TCaptureRun(const TCaptureRun&) = delete;
    TCaptureRun& operator=(const TCaptureRun&) = delete;

    void Run() noexcept {
        TOUTCOME Result = OUTCOME_SUCCESS;
        std::exception_ptr Escaped;
        try {
            Result = Start();
            if (Result == OUTCOME_SUCCESS) Result = Loop();
        } catch (...) {
            Escaped = std::current_exception();
            HandBackHeldFrame();
        }
        End(Result);
        if (Escaped) ReportEscapedException(Escaped, Data.UnexpectedErrorEvent);
    }

private:
    TOUTCOME Start() {
        const HDESK InputDesktop = OpenInputDesktop(0, FALSE, GENERIC_ALL);
        if (!InputDesktop) {
            // Told at once; the owner tears down and retries after its back-off.
            SetEvent(Data.ExpectedErrorEvent);
            return OUTCOME_EXPECTED_ERROR;
        }
        const BOOL DesktopAttached = SetThreadDesktop(InputDesktop);
        CloseDesktop(InputDesktop);
        if (!DesktopAttached) return OUTCOME_EXPECTED_ERROR;

        DisplayManager->InitializeResources(Data.DxResources);

        ID3D11Device* Device = Data.DxResources.Device.Get();
        HRESULT hr = Device->OpenSharedResource(Data.SharedSurfaceHandle, IID_PPV_ARGS(&SharedSurface));
        if (FAILED(hr))
            return ClassifyFailure(Device, L"Opening shared texture failed", L"Error", hr, SYSTEM_TRANSITION_ERRORS);

        hr = SharedSurface.As(&KeyedMutex);
        if (FAILED(hr))
            return ClassifyFailure(nullptr, L"Failed to get keyed mutex interface in spawned thread", L"Error", hr,
                                   nullptr);

        const TOUTCOME Result = DuplicationManager->InitializeDuplication(Device, Data.OutputIndex);
        if (Result != OUTCOME_SUCCESS) return Result;

        OutputDesc = DXGI_OUTPUT_DESC{};
        DuplicationManager->GetOutputDescription(OutputDesc);
        FramePending = false;
        return OUTCOME_SUCCESS;
    }

    TOUTCOME Loop() {
        while (WaitForSingleObjectEx(Data.TerminateThreadsEvent, 0, FALSE) == WAIT_TIMEOUT) {
            if (!FramePending) {
                bool TimedOut = false;
                const TOUTCOME Result = DuplicationManager->AcquireFrame(CurrentFrame, TimedOut);
                if (Result != OUTCOME_SUCCESS) return Result;
                if (TimedOut) continue;
            }

            const HRESULT hr = KeyedMutex->AcquireSync(CAPTURE_KEY, FRAME_KEYED_MUTEX_TIMEOUT_MS);
            if (hr == static_cast<HRESULT>(WAIT_TIMEOUT)) {
                // Keep the frame; no new one is acquired until this one is composed.
                FramePending = true;
                continue;
            }
            if (FAILED(hr)) {
                const TOUTCOME Result = ClassifyFailure(Data.DxResources.Device.Get(),
                                                        L"Unexpected error acquiring KeyMutex", L"Error", hr,
                                                        SYSTEM_TRANSITION_ERRORS);
                DuplicationManager->ReleaseFrame();
                return Result;
            }
            HoldsKeyedMutex = true;
            FramePending = false;

            const TOUTCOME Result = ComposeFrame();
            if (Result != OUTCOME_SUCCESS) return Result;
        }
        return OUTCOME_SUCCESS;
    }

    // With key 0 held: the pointer and the frame into the shared surface,
    // then key 1 to the presentation side and the frame back to DXGI.
    TOUTCOME ComposeFrame() {
        TOUTCOME Result = DuplicationManager->UpdatePointer(*Data.PointerInfo, CurrentFrame.FrameInfo,
                                                            Data.DesktopOffsetX, Data.DesktopOffsetY);
        if (Result == OUTCOME_SUCCESS)
            Result = DisplayManager->ProcessFrame(CurrentFrame, SharedSurface.Get(), Data.DesktopOffsetX,
                                                  Data.DesktopOffsetY, OutputDesc);
        if (Result != OUTCOME_SUCCESS) {
            HandBackHeldFrame();
            return Result;
        }

        const HRESULT hr = KeyedMutex->ReleaseSync(PRESENTATION_KEY);
        HoldsKeyedMutex = false;
        if (FAILED(hr)) {
            Result = ClassifyFailure(Data.DxResources.Device.Get(), L"Unexpected error releasing the keyed mutex",
                                     L"Error", hr, SYSTEM_TRANSITION_ERRORS);
            DuplicationManager->ReleaseFrame();
            return Result;
        }
        return DuplicationManager->ReleaseFrame();
    }

    // On a failed or raised composition: the frame back and key 1 to the
    // presentation side, so that it is not left waiting; outcomes ignored.
    void HandBackHeldFrame() noexcept {
        if (!HoldsKeyedMutex) return;
        HoldsKeyedMutex = false;
        try {
            DuplicationManager->ReleaseFrame();
        } catch (...) {
            // The first failure decides what is reported.
        }
        KeyedMutex->ReleaseSync(PRESENTATION_KEY);
    }

    void End(TOUTCOME Result) noexcept {
        DisplayManager.reset();
        DuplicationManager.reset();
        if (Result == OUTCOME_EXPECTED_ERROR) SetEvent(Data.ExpectedErrorEvent);
        else if (Result == OUTCOME_UNEXPECTED_ERROR) SetEvent(Data.UnexpectedErrorEvent);
        SharedSurface.Reset();
        KeyedMutex.Reset();
        CurrentFrame = TFRAME_DATA{};
    }

    const TTHREAD_DATA& Data;
    std::optional<TDisplayManager> DisplayManager;
    std::optional<TDuplicationManager> DuplicationManager;
    ComPtr<ID3D11Texture2D> SharedSurface;
    ComPtr<IDXGIKeyedMutex> KeyedMutex;
    DXGI_OUTPUT_DESC OutputDesc;
    TFRAME_DATA CurrentFrame;
    bool FramePending = false;
    bool HoldsKeyedMutex = false;
};

}  // namespace

DWORD WINAPI CaptureThreadProc(LPVOID Param) {
    TTHREAD_DATA* Data = static_cast<TTHREAD_DATA*>(Param);
    if (!Data) return 0;
    TCaptureRun(*Data).Run();
    return 0;
}
