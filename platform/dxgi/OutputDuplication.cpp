#include "OutputDuplication.h"

#include <cstring>

#include "OutputDuplicationFactory.h"
#include "com/HresultGuard.h"
#include "com/PlannedFailure.h"
#include "d3d11/DxgiInterop.h"

namespace platform::dxgi {

using Microsoft::WRL::ComPtr;

OutputDuplication::OutputDuplication(ComPtr<ID3D11Device> device, ComPtr<ID3D11Texture2D> frame,
                                     std::unique_ptr<IHostDuplication> duplication, uint64_t layoutGeneration,
                                     const DXGI_OUTDUPL_DESC& desc)
    : device_(std::move(device)),
      frameTexture_(std::move(frame)),
      duplication_(std::move(duplication)),
      layoutGeneration_(layoutGeneration),
      desc_(desc) {}

OutputDuplication::~OutputDuplication() = default;

HRESULT OutputDuplication::GetParent(REFIID /*riid*/, void** ppParent) {
    // The output is not kept: a duplication stays usable without it.
    if (ppParent == nullptr) return E_INVALIDARG;
    *ppParent = nullptr;
    return E_NOINTERFACE;
}

void OutputDuplication::GetDesc(DXGI_OUTDUPL_DESC* pDesc) {
    if (pDesc != nullptr) *pDesc = desc_;
}

HRESULT OutputDuplication::AcquireNextFrame(UINT TimeoutInMilliseconds, DXGI_OUTDUPL_FRAME_INFO* pFrameInfo,
                                            IDXGIResource** ppDesktopResource) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppDesktopResource != nullptr) *ppDesktopResource = nullptr;
        if (pFrameInfo == nullptr || ppDesktopResource == nullptr) return E_INVALIDARG;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIOutputDuplication::AcquireNextFrame", hr)) return hr;
        std::lock_guard lock(mutex_);
        if (held_) return DXGI_ERROR_INVALID_CALL;
        if (device_->GetDeviceRemovedReason() != S_OK) return DXGI_ERROR_DEVICE_REMOVED;

        d3d11::interop::TextureWrite write(frameTexture_.Get());
        if (!write.IsOpen()) return E_FAIL;
        hr = duplication_->AcquireNextFrame(TimeoutInMilliseconds, write.Pixels(), frame_);
        LogFrameWrites(hr, write);
        if (FAILED(hr)) return hr;

        DXGI_OUTDUPL_FRAME_INFO info{};
        info.LastPresentTime.QuadPart = frame_.lastPresentTime;
        info.LastMouseUpdateTime.QuadPart = frame_.lastMouseUpdateTime;
        info.AccumulatedFrames = frame_.accumulatedFrames;
        info.RectsCoalesced = frame_.rectsCoalesced ? TRUE : FALSE;
        info.ProtectedContentMaskedOut = FALSE;
        info.PointerPosition = frame_.pointer;
        info.TotalMetadataBufferSize =
            UINT(frame_.moves.size() * sizeof(DXGI_OUTDUPL_MOVE_RECT) + frame_.dirty.size() * sizeof(RECT));
        info.PointerShapeBufferSize = frame_.shapeChanged ? UINT(frame_.shape.bytes.size()) : 0;

        ComPtr<IDXGIResource> resource;
        hr = frameTexture_.As(&resource);
        if (FAILED(hr)) {
            duplication_->ReleaseFrame();
            return hr;
        }
        held_ = true;
        *pFrameInfo = info;
        *ppDesktopResource = resource.Detach();
        return S_OK;
    });
}

void OutputDuplication::LogFrameWrites(HRESULT acquired, d3d11::interop::TextureWrite& write) const {
    // A frame's moves and dirty rectangles cover every pixel the host
    // changed; a time-out changes none. After any other failure the host may
    // have written part of a frame it does not report.
    if (acquired == DXGI_ERROR_WAIT_TIMEOUT) return;
    if (FAILED(acquired)) {
        write.WrittenWhole();
        return;
    }
    for (const DXGI_OUTDUPL_MOVE_RECT& move : frame_.moves) write.Written(move.DestinationRect);
    for (const RECT& dirty : frame_.dirty) write.Written(dirty);
}

HRESULT OutputDuplication::CopyFrameData(const void* data, size_t bytes, UINT bufferSize, void* buffer,
                                         UINT* required) {
    *required = UINT(bytes);
    if (bufferSize < bytes) return DXGI_ERROR_MORE_DATA;
    if (bytes == 0) return S_OK;
    if (buffer == nullptr) return E_INVALIDARG;
    std::memcpy(buffer, data, bytes);
    return S_OK;
}

HRESULT OutputDuplication::GetFrameDirtyRects(UINT DirtyRectsBufferSize, RECT* pDirtyRectsBuffer,
                                              UINT* pDirtyRectsBufferSizeRequired) {
    return com::GuardHr([&]() -> HRESULT {
        if (pDirtyRectsBufferSizeRequired == nullptr) return E_INVALIDARG;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIOutputDuplication::GetFrameDirtyRects", hr)) return hr;
        std::lock_guard lock(mutex_);
        if (!held_) return DXGI_ERROR_INVALID_CALL;
        return CopyFrameData(frame_.dirty.data(), frame_.dirty.size() * sizeof(RECT), DirtyRectsBufferSize,
                             pDirtyRectsBuffer, pDirtyRectsBufferSizeRequired);
    });
}

HRESULT OutputDuplication::GetFrameMoveRects(UINT MoveRectsBufferSize, DXGI_OUTDUPL_MOVE_RECT* pMoveRectBuffer,
                                             UINT* pMoveRectsBufferSizeRequired) {
    return com::GuardHr([&]() -> HRESULT {
        if (pMoveRectsBufferSizeRequired == nullptr) return E_INVALIDARG;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIOutputDuplication::GetFrameMoveRects", hr)) return hr;
        std::lock_guard lock(mutex_);
        if (!held_) return DXGI_ERROR_INVALID_CALL;
        return CopyFrameData(frame_.moves.data(), frame_.moves.size() * sizeof(DXGI_OUTDUPL_MOVE_RECT),
                             MoveRectsBufferSize, pMoveRectBuffer, pMoveRectsBufferSizeRequired);
    });
}

HRESULT OutputDuplication::GetFramePointerShape(UINT PointerShapeBufferSize, void* pPointerShapeBuffer,
                                                UINT* pPointerShapeBufferSizeRequired,
                                                DXGI_OUTDUPL_POINTER_SHAPE_INFO* pPointerShapeInfo) {
    return com::GuardHr([&]() -> HRESULT {
        if (pPointerShapeBufferSizeRequired == nullptr || pPointerShapeInfo == nullptr) return E_INVALIDARG;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIOutputDuplication::GetFramePointerShape", hr)) return hr;
        std::lock_guard lock(mutex_);
        if (!held_) return DXGI_ERROR_INVALID_CALL;
        // A frame without a new shape has nothing to give: no bytes, info untouched.
        if (!frame_.shapeChanged) return CopyFrameData(nullptr, 0, PointerShapeBufferSize, nullptr,
                                                       pPointerShapeBufferSizeRequired);
        hr = CopyFrameData(frame_.shape.bytes.data(), frame_.shape.bytes.size(), PointerShapeBufferSize,
                           pPointerShapeBuffer, pPointerShapeBufferSizeRequired);
        if (SUCCEEDED(hr)) *pPointerShapeInfo = frame_.shape.info;
        return hr;
    });
}

HRESULT OutputDuplication::ReleaseFrame() {
    return com::GuardHr([&]() -> HRESULT {
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIOutputDuplication::ReleaseFrame", hr)) return hr;
        std::lock_guard lock(mutex_);
        if (!held_) return DXGI_ERROR_INVALID_CALL;
        duplication_->ReleaseFrame();
        held_ = false;
        // The frame is given back either way; after a mode change the caller
        // learns here that the duplication is no longer valid.
        if (CurrentHost().Outputs().LayoutGeneration() != layoutGeneration_) return DXGI_ERROR_ACCESS_LOST;
        return S_OK;
    });
}

HRESULT CreateOutputDuplication(ID3D11Device* device, uint32_t outputIndex, uint64_t layoutGeneration,
                                IDXGIOutputDuplication** duplication) {
    return com::GuardHr([&]() -> HRESULT {
        if (duplication == nullptr) return E_INVALIDARG;
        *duplication = nullptr;
        if (!d3d11::interop::DeviceBehind(device)) return E_INVALIDARG;
        if (device->GetDeviceRemovedReason() != S_OK) return DXGI_ERROR_DEVICE_REMOVED;

        IHost& host = CurrentHost();
        std::unique_ptr<IHostDuplication> hostDuplication;
        HRESULT hr = host.Outputs().OpenDuplication(outputIndex, layoutGeneration, hostDuplication);
        if (FAILED(hr)) return hr;
        if (!hostDuplication) return E_FAIL;

        DXGI_OUTDUPL_DESC desc{};
        hostDuplication->GetFrameSize(desc.ModeDesc.Width, desc.ModeDesc.Height);
        desc.ModeDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.Rotation = DXGI_MODE_ROTATION_IDENTITY;
        const std::vector<HostOutputDesc> outputs = host.Outputs().Enumerate();
        if (outputIndex < outputs.size()) {
            desc.ModeDesc.RefreshRate = DXGI_RATIONAL{outputs[outputIndex].refreshHz, 1};
            desc.Rotation = outputs[outputIndex].rotation;
        }
        desc.DesktopImageInSystemMemory = FALSE;

        // Made inside DXGI, as the real desktop image is: not through the
        // application's CreateTexture2D, whose faults a test may plan.
        D3D11_TEXTURE2D_DESC textureDesc{};
        textureDesc.Width = desc.ModeDesc.Width;
        textureDesc.Height = desc.ModeDesc.Height;
        textureDesc.MipLevels = 1;
        textureDesc.ArraySize = 1;
        textureDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        textureDesc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
        textureDesc.Usage = D3D11_USAGE_DEFAULT;
        textureDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
        // Over the host's own frame storage where it has one: its frames
        // then need no copy into the texture.
        ComPtr<ID3D11Texture2D> frame;
        SharedPixelBlock storage = hostDuplication->FrameStorage();
        hr = storage.Empty() ? d3d11::interop::CreateTexture(device, textureDesc, frame)
                             : d3d11::interop::CreateTextureOver(device, textureDesc, std::move(storage), frame);
        if (FAILED(hr)) return DXGI_ERROR_UNSUPPORTED;

        ComPtr<OutputDuplication> object = com::MakeComObject<OutputDuplication>(
            ComPtr<ID3D11Device>(device), std::move(frame), std::move(hostDuplication), layoutGeneration, desc);
        *duplication = object.Detach();
        return S_OK;
    });
}

}  // namespace platform::dxgi
