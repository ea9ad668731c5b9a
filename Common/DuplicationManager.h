// The duplication of one output: acquires and releases its frames with their
// move and dirty rectangles, and keeps the shared pointer record up to date.
#pragma once

#include <memory>

#include "commonTypes.h"

class TDuplicationManager {
public:
    TDuplicationManager();
    ~TDuplicationManager();
    TDuplicationManager(const TDuplicationManager&) = delete;
    TDuplicationManager& operator=(const TDuplicationManager&) = delete;

    TOUTCOME InitializeDuplication(ID3D11Device* Device, UINT OutputIndex);
    // A time-out is success with TimedOut set and an empty frame record.
    TOUTCOME AcquireFrame(TFRAME_DATA& Data, bool& TimedOut);
    TOUTCOME ReleaseFrame();
    // Called with the shared surface's keyed mutex held.
    TOUTCOME UpdatePointer(TPOINTER_INFO& PointerInfo, const DXGI_OUTDUPL_FRAME_INFO& FrameInfo,
                           INT DesktopOffsetX, INT DesktopOffsetY);
    void GetOutputDescription(DXGI_OUTPUT_DESC& Destination) const;

    // Allocated size of the metadata buffer, which only ever grows.
    UINT GetMetadataBufferSize() const { return MetadataBufferSize; }

private:
    ComPtr<IDXGIOutputDuplication> Duplication;
    ComPtr<ID3D11Texture2D> AcquiredImage;
    std::unique_ptr<BYTE[]> MetadataBuffer;
    UINT MetadataBufferSize;
    UINT OutputIndex;
    DXGI_OUTPUT_DESC OutputDesc;
    ComPtr<ID3D11Device> Device;
};
