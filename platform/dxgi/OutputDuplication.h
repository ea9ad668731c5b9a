// IDXGIOutputDuplication over the host's duplication of one output. The
// frame texture lives on the duplicating device and is kept for the object's
// life; the host brings its pixels up to date at every acquisition.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include <d3d11.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

#include "com/ComObject.h"
#include "d3d11/DxgiInterop.h"
#include "seam/Host.h"

namespace platform::dxgi {

class OutputDuplication final : public com::ComObject<IDXGIOutputDuplication> {
public:
    OutputDuplication(Microsoft::WRL::ComPtr<ID3D11Device> device, Microsoft::WRL::ComPtr<ID3D11Texture2D> frame,
                      std::unique_ptr<IHostDuplication> duplication, uint64_t layoutGeneration,
                      const DXGI_OUTDUPL_DESC& desc);

    // IDXGIObject
    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override;

    // IDXGIOutputDuplication
    void STDMETHODCALLTYPE GetDesc(DXGI_OUTDUPL_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE AcquireNextFrame(UINT TimeoutInMilliseconds, DXGI_OUTDUPL_FRAME_INFO* pFrameInfo,
                                               IDXGIResource** ppDesktopResource) override;
    HRESULT STDMETHODCALLTYPE GetFrameDirtyRects(UINT DirtyRectsBufferSize, RECT* pDirtyRectsBuffer,
                                                 UINT* pDirtyRectsBufferSizeRequired) override;
    HRESULT STDMETHODCALLTYPE GetFrameMoveRects(UINT MoveRectsBufferSize, DXGI_OUTDUPL_MOVE_RECT* pMoveRectBuffer,
                                                UINT* pMoveRectsBufferSizeRequired) override;
    HRESULT STDMETHODCALLTYPE GetFramePointerShape(UINT PointerShapeBufferSize, void* pPointerShapeBuffer,
                                                   UINT* pPointerShapeBufferSizeRequired,
                                                   DXGI_OUTDUPL_POINTER_SHAPE_INFO* pPointerShapeInfo) override;
    HRESULT STDMETHODCALLTYPE ReleaseFrame() override;

private:
    ~OutputDuplication() override;

    // Tells the frame texture what the host wrote into it.
    void LogFrameWrites(HRESULT acquired, d3d11::interop::TextureWrite& write) const;
    // Copies `bytes` of the held frame's data with the real API's size rules.
    HRESULT CopyFrameData(const void* data, size_t bytes, UINT bufferSize, void* buffer, UINT* required);

    const Microsoft::WRL::ComPtr<ID3D11Device> device_;
    const Microsoft::WRL::ComPtr<ID3D11Texture2D> frameTexture_;
    const std::unique_ptr<IHostDuplication> duplication_;
    const uint64_t layoutGeneration_;
    const DXGI_OUTDUPL_DESC desc_;

    // One caller at a time; AcquireNextFrame keeps it while it waits.
    std::mutex mutex_;
    bool held_ = false;
    HostFrame frame_;  // the held frame's data, reused from frame to frame
};

}  // namespace platform::dxgi
