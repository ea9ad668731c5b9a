#include "DuplicationManager.h"

#include <new>

#include "CommonUnit.h"

namespace {

const wchar_t* const MAXIMUM_DUPLICATIONS_TEXT =
    L"There is already the maximum number of applications using the Desktop Duplication API running, please close "
    L"one of those applications and then try again.";

void EmptyFrame(TFRAME_DATA& Data) {
    Data.FrameTexture.Reset();
    Data.FrameInfo = DXGI_OUTDUPL_FRAME_INFO{};
    Data.Metadata = nullptr;
    Data.DirtyCount = 0;
    Data.MoveCount = 0;
}

}  // namespace

TDuplicationManager::TDuplicationManager() : MetadataBufferSize(0), OutputIndex(0), OutputDesc{} {}

TDuplicationManager::~TDuplicationManager() = default;

TOUTCOME TDuplicationManager::InitializeDuplication(ID3D11Device* NewDevice, UINT NewOutputIndex) {
    OutputIndex = NewOutputIndex;
    Device = NewDevice;

    ComPtr<IDXGIDevice> DxgiDevice;
    HRESULT hr = Device.As(&DxgiDevice);
    if (FAILED(hr)) return ClassifyFailure(nullptr, L"Failed to QI for DXGI Device", L"Error", hr, nullptr);

    ComPtr<IDXGIAdapter> DxgiAdapter;
    hr = DxgiDevice->GetParent(IID_PPV_ARGS(&DxgiAdapter));
    DxgiDevice.Reset();
    if (FAILED(hr)) {
        return ClassifyFailure(Device.Get(), L"Failed to get parent DXGI Adapter", L"Error", hr,
                               SYSTEM_TRANSITION_ERRORS);
    }

    ComPtr<IDXGIOutput> DxgiOutput;
    hr = DxgiAdapter->EnumOutputs(OutputIndex, &DxgiOutput);
    DxgiAdapter.Reset();
    if (FAILED(hr)) {
        return ClassifyFailure(Device.Get(), L"Failed to get specified output in DUPLICATIONMANAGER", L"Error", hr,
                               ENUM_OUTPUTS_ERRORS);
    }

    DxgiOutput->GetDesc(&OutputDesc);

    ComPtr<IDXGIOutput1> DxgiOutput1;
    hr = DxgiOutput.As(&DxgiOutput1);
    DxgiOutput.Reset();
    if (FAILED(hr)) {
        return ClassifyFailure(nullptr, L"Failed to QI for DxgiOutput1 in DUPLICATIONMANAGER", L"Error", hr,
                               nullptr);
    }

    hr = DxgiOutput1->DuplicateOutput(Device.Get(), &Duplication);
    DxgiOutput1.Reset();
    if (SUCCEEDED(hr)) return OUTCOME_SUCCESS;
    if (hr == DXGI_ERROR_NOT_CURRENTLY_AVAILABLE) {
        MessageBoxW(nullptr, MAXIMUM_DUPLICATIONS_TEXT, L"Error", MB_OK);
        return OUTCOME_UNEXPECTED_ERROR;
    }
    return ClassifyFailure(Device.Get(), L"Failed to get duplicate output in DUPLICATIONMANAGER", L"Error", hr,
                           CREATE_DUPLICATION_ERRORS);
}

TOUTCOME TDuplicationManager::AcquireFrame(TFRAME_DATA& Data, bool& TimedOut) {
    EmptyFrame(Data);

    DXGI_OUTDUPL_FRAME_INFO FrameInfo{};
    ComPtr<IDXGIResource> DesktopResource;
    // Without a duplication (initialisation failed) this is a call out of order.
    HRESULT hr = Duplication ? Duplication->AcquireNextFrame(500, &FrameInfo, &DesktopResource)
                             : DXGI_ERROR_INVALID_CALL;
    if (hr == DXGI_ERROR_WAIT_TIMEOUT) {
        TimedOut = true;
        return OUTCOME_SUCCESS;
    }
    TimedOut = false;
    if (FAILED(hr)) {
        return ClassifyFailure(Device.Get(), L"Failed to acquire next frame in DUPLICATIONMANAGER", L"Error", hr,
                               FRAME_INFO_ERRORS);
    }

    AcquiredImage.Reset();
    hr = DesktopResource.As(&AcquiredImage);
    DesktopResource.Reset();
    if (FAILED(hr)) {
        return ClassifyFailure(nullptr,
                               L"Failed to QI for ID3D11Texture2D from acquired IDXGIResource in DUPLICATIONMANAGER",
                               L"Error", hr, nullptr);
    }

    BYTE* Metadata = nullptr;
    UINT MoveCount = 0;
    UINT DirtyCount = 0;
    const UINT TotalSize = FrameInfo.TotalMetadataBufferSize;
    if (TotalSize != 0) {
        if (TotalSize > MetadataBufferSize) {
            MetadataBuffer.reset();
            MetadataBuffer.reset(new (std::nothrow) BYTE[TotalSize]);
            if (!MetadataBuffer) {
                MetadataBufferSize = 0;
                return ClassifyFailure(nullptr, L"Failed to allocate memory for metadata in DUPLICATIONMANAGER",
                                       L"Error", E_OUTOFMEMORY, nullptr);
            }
            MetadataBufferSize = TotalSize;
        }

        UINT MoveBytes = 0;
        hr = Duplication->GetFrameMoveRects(TotalSize, reinterpret_cast<DXGI_OUTDUPL_MOVE_RECT*>(MetadataBuffer.get()),
                                            &MoveBytes);
        if (FAILED(hr)) {
            return ClassifyFailure(nullptr, L"Failed to get frame move rects in DUPLICATIONMANAGER", L"Error", hr,
                                   FRAME_INFO_ERRORS);
        }
        MoveCount = MoveBytes / sizeof(DXGI_OUTDUPL_MOVE_RECT);

        UINT DirtyBytes = 0;
        hr = Duplication->GetFrameDirtyRects(TotalSize - MoveBytes,
                                             reinterpret_cast<RECT*>(MetadataBuffer.get() + MoveBytes), &DirtyBytes);
        if (FAILED(hr)) {
            return ClassifyFailure(nullptr, L"Failed to get frame dirty rects in DUPLICATIONMANAGER", L"Error", hr,
                                   FRAME_INFO_ERRORS);
        }
        DirtyCount = DirtyBytes / sizeof(RECT);
        Metadata = MetadataBuffer.get();
    }

    // The record is filled only now, so every failure above leaves it empty.
    Data.FrameTexture = AcquiredImage;
    Data.FrameInfo = FrameInfo;
    Data.Metadata = Metadata;
    Data.MoveCount = MoveCount;
    Data.DirtyCount = DirtyCount;
    return OUTCOME_SUCCESS;
}

TOUTCOME TDuplicationManager::ReleaseFrame() {
    const HRESULT hr = Duplication ? Duplication->ReleaseFrame() : DXGI_ERROR_INVALID_CALL;
    if (FAILED(hr)) {
        return ClassifyFailure(Device.Get(), L"Failed to release frame in DUPLICATIONMANAGER", L"Error", hr,
                               FRAME_INFO_ERRORS);
    }
    AcquiredImage.Reset();
    return OUTCOME_SUCCESS;
}

TOUTCOME TDuplicationManager::UpdatePointer(TPOINTER_INFO& PointerInfo, const DXGI_OUTDUPL_FRAME_INFO& FrameInfo,
                                            INT DesktopOffsetX, INT DesktopOffsetY) {
    if (FrameInfo.LastMouseUpdateTime.QuadPart == 0) return OUTCOME_SUCCESS;

    bool UpdatePosition = true;
    // Only the output that moved the pointer last may hide it.
    if (!FrameInfo.PointerPosition.Visible && PointerInfo.OwnerOutput != OutputIndex) UpdatePosition = false;
    // Another output has shown the pointer more recently.
    if (FrameInfo.PointerPosition.Visible && PointerInfo.Visible && PointerInfo.OwnerOutput != OutputIndex &&
        PointerInfo.LastUpdateTime > FrameInfo.LastMouseUpdateTime.QuadPart) {
        UpdatePosition = false;
    }

    if (UpdatePosition) {
        // Wrapping 32-bit arithmetic, as the platform's LONG sums do.
        PointerInfo.Position.x = LONG(uint32_t(FrameInfo.PointerPosition.Position.x) +
                                      uint32_t(OutputDesc.DesktopCoordinates.left) - uint32_t(DesktopOffsetX));
        PointerInfo.Position.y = LONG(uint32_t(FrameInfo.PointerPosition.Position.y) +
                                      uint32_t(OutputDesc.DesktopCoordinates.top) - uint32_t(DesktopOffsetY));
        PointerInfo.OwnerOutput = OutputIndex;
        PointerInfo.LastUpdateTime = FrameInfo.LastMouseUpdateTime.QuadPart;
        PointerInfo.Visible = FrameInfo.PointerPosition.Visible;
    }

    const UINT ShapeSize = FrameInfo.PointerShapeBufferSize;
    if (ShapeSize == 0) return OUTCOME_SUCCESS;

    if (ShapeSize > PointerInfo.ShapeBufferSize) {
        delete[] PointerInfo.ShapeBuffer;
        PointerInfo.ShapeBuffer = new (std::nothrow) BYTE[ShapeSize];
        if (!PointerInfo.ShapeBuffer) {
            PointerInfo.ShapeBufferSize = 0;
            return ClassifyFailure(nullptr, L"Failed to allocate memory for pointer shape in DUPLICATIONMANAGER",
                                   L"Error", E_OUTOFMEMORY, nullptr);
        }
        PointerInfo.ShapeBufferSize = ShapeSize;
    }

    UINT RequiredSize = 0;
    const HRESULT hr = Duplication ? Duplication->GetFramePointerShape(ShapeSize, PointerInfo.ShapeBuffer,
                                                                       &RequiredSize, &PointerInfo.ShapeInfo)
                                   : DXGI_ERROR_INVALID_CALL;
    if (FAILED(hr)) {
        delete[] PointerInfo.ShapeBuffer;
        PointerInfo.ShapeBuffer = nullptr;
        PointerInfo.ShapeBufferSize = 0;
        return ClassifyFailure(Device.Get(), L"Failed to get frame pointer shape in DUPLICATIONMANAGER", L"Error", hr,
                               FRAME_INFO_ERRORS);
    }
    return OUTCOME_SUCCESS;
}

void TDuplicationManager::GetOutputDescription(DXGI_OUTPUT_DESC& Destination) const { Destination = OutputDesc; }
