#include "ThreadManager.h"

#include <iterator>

#include "CaptureThread.h"
#include "CommonUnit.h"
#include "DeviceDescriptions.h"
#include "ShaderPrograms.h"

namespace {

constexpr DWORD RELEASE_PAUSE_MS = 100;

const wchar_t* const TOO_MANY_OUTPUTS_TEXT =
    L"The desktop has more outputs than can be duplicated at once (at most 16). Duplicate a single output "
    L"instead.";
const wchar_t* const THREAD_CREATION_FAILURE_TEXT = L"Failed to create capture thread in StartThreads";

TOUTCOME CreateCaptureResources(TDX_RESOURCES& Resources) {
    HRESULT hr = CreateDeviceWithFallback(Resources.Device, Resources.Context);
    if (FAILED(hr)) return ClassifyFailure(nullptr, L"Failed to create device in InitializeDx", L"Error", hr, nullptr);
    ID3D11Device* Device = Resources.Device.Get();

    hr = Device->CreateVertexShader(VertexShaderCode, VertexShaderCodeLength, nullptr,
                                            &Resources.VertexShader);
    if (FAILED(hr))
        return ClassifyFailure(Device, L"Failed to create vertex shader in InitializeDx", L"Error", hr,
                               SYSTEM_TRANSITION_ERRORS);

    hr = Device->CreateInputLayout(QUAD_INPUT_LAYOUT, static_cast<UINT>(std::size(QUAD_INPUT_LAYOUT)), VertexShaderCode,
                                   VertexShaderCodeLength, &Resources.InputLayout);
    if (FAILED(hr))
        return ClassifyFailure(Device, L"Failed to create input layout in InitializeDx", L"Error", hr,
                               SYSTEM_TRANSITION_ERRORS);
    // Bound once for the life of the context; the dirty-rectangle draws rely on it.
    Resources.Context->IASetInputLayout(Resources.InputLayout.Get());

    hr = Device->CreatePixelShader(PixelShaderCode, PixelShaderCodeLength, nullptr, &Resources.PixelShader);
    if (FAILED(hr))
        return ClassifyFailure(Device, L"Failed to create pixel shader in InitializeDx", L"Error", hr,
                               SYSTEM_TRANSITION_ERRORS);

    const D3D11_SAMPLER_DESC SamplerDesc = LinearClampSamplerDesc();
    hr = Device->CreateSamplerState(&SamplerDesc, &Resources.Sampler);
    if (FAILED(hr))
        return ClassifyFailure(Device, L"Failed to create sampler state in InitializeDx", L"Error", hr,
                               SYSTEM_TRANSITION_ERRORS);
    return OUTCOME_SUCCESS;
}

}  // namespace

TTHREAD_DATA* TPlainThreadForm::PrepareThread(UINT Slot) {
    ThreadData[Slot] = TTHREAD_DATA{};
    return &ThreadData[Slot];
}

void TPlainThreadForm::DiscardThread(UINT) {}

HANDLE TPlainThreadForm::StartThread(UINT Slot) {
    return CreateThread(nullptr, 0, CaptureThreadProc, &ThreadData[Slot], 0, nullptr);
}

void TPlainThreadForm::EndThread(UINT, HANDLE Handle) {
    if (Handle) CloseHandle(Handle);
}

TTHREAD_DATA* TThreadObjectForm::PrepareThread(UINT Slot) {
    Threads[Slot] = TOneThread::CreateSuspended();
    return Threads[Slot].get();
}

void TThreadObjectForm::DiscardThread(UINT Slot) { Threads[Slot].reset(); }

HANDLE TThreadObjectForm::StartThread(UINT Slot) {
    if (!Threads[Slot]->Start()) return nullptr;
    // Gives up the rest of the time slice before the next output's device is made.
    Sleep(0);
    return Threads[Slot]->Handle();
}

void TThreadObjectForm::EndThread(UINT Slot, HANDLE) { Threads[Slot].reset(); }

void TThreadObjectForm::Report(void* Sender, LPCWSTR Msg) {
    if (!OnReport) return;
    try {
        OnReport(Sender, Msg);
    } catch (...) {
        // A report line is only information; a listener that cannot take it
        // must not stop the manager.
    }
}

template <class TThreadForm>
TThreadmanager<TThreadForm>::TThreadmanager() : ThreadCount(0), SharedPointerInfo{}, ThreadHandles{} {}

template <class TThreadForm>
TThreadmanager<TThreadForm>::~TThreadmanager() {
    ReleaseThreads();
}

template <class TThreadForm>
TOUTCOME TThreadmanager<TThreadForm>::StartThreads(INT SingleOutput, INT OutputCount, HANDLE UnexpectedErrorEvent,
                                                   HANDLE ExpectedErrorEvent, HANDLE TerminateThreadsEvent,
                                                   HANDLE SharedSurfaceHandle, const RECT& DesktopBounds) {
    if (OutputCount <= 0) return OUTCOME_SUCCESS;
    // Duplicating only some outputs would leave the rest of the surface
    // frozen while the viewer looks healthy: refuse instead.
    if (static_cast<UINT>(OutputCount) > MAX_CAPTURE_THREADS) {
        ShowErrorMessage(TOO_MANY_OUTPUTS_TEXT, L"Error", 0);
        return OUTCOME_UNEXPECTED_ERROR;
    }

    for (UINT Slot = 0; Slot < static_cast<UINT>(OutputCount); ++Slot) {
        TTHREAD_DATA* Data = this->PrepareThread(Slot);
        if (!Data)
            return ClassifyFailure(nullptr, THREAD_CREATION_FAILURE_TEXT, L"Error",
                                   static_cast<HRESULT>(GetLastError()), nullptr);
        Data->UnexpectedErrorEvent = UnexpectedErrorEvent;
        Data->ExpectedErrorEvent = ExpectedErrorEvent;
        Data->TerminateThreadsEvent = TerminateThreadsEvent;
        Data->OutputIndex = SingleOutput < 0 ? Slot : static_cast<UINT>(SingleOutput);
        Data->SharedSurfaceHandle = SharedSurfaceHandle;
        Data->DesktopOffsetX = DesktopBounds.left;
        Data->DesktopOffsetY = DesktopBounds.top;
        Data->PointerInfo = &SharedPointerInfo;

        const TOUTCOME Result = InitializeDx(Data->DxResources);
        if (Result != OUTCOME_SUCCESS) {
            ReleaseDxResources(Data->DxResources);
            this->DiscardThread(Slot);
            return Result;
        }

        const HANDLE Handle = this->StartThread(Slot);
        if (!Handle) {
            const DWORD Error = GetLastError();
            ReleaseDxResources(Data->DxResources);
            this->DiscardThread(Slot);
            return ClassifyFailure(nullptr, THREAD_CREATION_FAILURE_TEXT, L"Error", static_cast<HRESULT>(Error),
                                   nullptr);
        }
        ThreadHandles[Slot] = Handle;
        ++ThreadCount;
    }
    return OUTCOME_SUCCESS;
}

template <class TThreadForm>
TOUTCOME TThreadmanager<TThreadForm>::InitializeDx(TDX_RESOURCES& Resources) {
    return CreateCaptureResources(Resources);
}

template <class TThreadForm>
void TThreadmanager<TThreadForm>::ReleaseDxResources(TDX_RESOURCES& Resources) {
    Resources.Device.Reset();
    Resources.Context.Reset();
    Resources.VertexShader.Reset();
    Resources.PixelShader.Reset();
    Resources.InputLayout.Reset();
    Resources.Sampler.Reset();
}

template <class TThreadForm>
void TThreadmanager<TThreadForm>::WaitForThreadTermination() {
    if (ThreadCount == 0) return;
    this->Report(this, L"WaitForThreadTermination-Start");
    WaitForMultipleObjectsEx(ThreadCount, ThreadHandles, TRUE, INFINITE, FALSE);
    this->Report(this, L"WaitForThreadTermination-End");
}

template <class TThreadForm>
void TThreadmanager<TThreadForm>::ReleaseThreads() {
    delete[] SharedPointerInfo.ShapeBuffer;
    SharedPointerInfo = TPOINTER_INFO{};

    for (UINT Slot = ThreadCount; Slot-- > 0;) {
        ReleaseDxResources(this->ThreadDataOf(Slot).DxResources);
        this->EndThread(Slot, ThreadHandles[Slot]);
        ThreadHandles[Slot] = nullptr;
        Sleep(RELEASE_PAUSE_MS);
    }
    ThreadCount = 0;
}

template class TThreadmanager<TPlainThreadForm>;
template class TThreadmanager<TThreadObjectForm>;
