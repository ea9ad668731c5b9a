// Brings one output's region of the shared surface up to date with one
// acquired frame: first the frame's move rectangles, then its dirty
// rectangles, for every display rotation.
#pragma once

#include <memory>

#include "commonTypes.h"

class TDisplayManager {
public:
    TDisplayManager();
    virtual ~TDisplayManager();
    TDisplayManager(const TDisplayManager&) = delete;
    TDisplayManager& operator=(const TDisplayManager&) = delete;

    // Takes its own references to the thread's device objects; cannot fail.
    void InitializeResources(const TDX_RESOURCES& Resources);
    // Called with the shared surface's keyed mutex held. An unknown rotation
    // with dirty rectangles raises TAssertionFailure.
    TOUTCOME ProcessFrame(const TFRAME_DATA& Data, ID3D11Texture2D* SharedSurface, INT DesktopOffsetX,
                          INT DesktopOffsetY, const DXGI_OUTPUT_DESC& OutputDesc);
    // Leaves the object ready for InitializeResources again; keeps the vertex memory.
    void ReleaseResources();

    // The steps of ProcessFrame.
    TOUTCOME CopyMoveRects(ID3D11Texture2D* SharedSurface, const DXGI_OUTDUPL_MOVE_RECT* Moves, UINT MoveCount,
                           INT DesktopOffsetX, INT DesktopOffsetY, const DXGI_OUTPUT_DESC& OutputDesc,
                           INT FrameWidth, INT FrameHeight);
    // Where a move's source and destination lie in desktop orientation,
    // relative to the output; both empty for an unknown rotation.
    static void ComputeMoveRects(const DXGI_OUTPUT_DESC& OutputDesc, const DXGI_OUTDUPL_MOVE_RECT& Move,
                                 INT FrameWidth, INT FrameHeight, RECT& SourceRect, RECT& DestRect);
    TOUTCOME DrawDirtyRects(ID3D11Texture2D* FrameTexture, ID3D11Texture2D* SharedSurface, const RECT* Dirty,
                            UINT DirtyCount, INT DesktopOffsetX, INT DesktopOffsetY,
                            const DXGI_OUTPUT_DESC& OutputDesc);
    // The six vertices of one dirty rectangle.
    static void BuildDirtyVertices(TQUAD_VERTEX* Vertices, const RECT& Dirty, INT DesktopOffsetX,
                                   INT DesktopOffsetY, const DXGI_OUTPUT_DESC& OutputDesc,
                                   const D3D11_TEXTURE2D_DESC& SharedDesc, const D3D11_TEXTURE2D_DESC& FrameDesc);

    // Size in bytes of the dirty-rectangle vertex memory, which only grows.
    UINT GetDirtyVertexBufferSize() const { return DirtyVertexBufferSize; }

private:
    ComPtr<ID3D11Device> Device;
    ComPtr<ID3D11DeviceContext> Context;
    ComPtr<ID3D11Texture2D> MoveSurface;
    ComPtr<ID3D11VertexShader> VertexShader;
    ComPtr<ID3D11PixelShader> PixelShader;
    ComPtr<ID3D11InputLayout> InputLayout;
    ComPtr<ID3D11RenderTargetView> RenderTargetView;
    ComPtr<ID3D11SamplerState> Sampler;
    std::unique_ptr<TQUAD_VERTEX[]> DirtyVertexBuffer;
    UINT DirtyVertexBufferSize;
};
