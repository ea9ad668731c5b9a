#include "Displaymanager.h"

#include <cstdint>
#include <new>

#include "AssertionFailure.h"
#include "CommonUnit.h"
#include "DeviceDescriptions.h"
#include "QuadVertices.h"

namespace {

constexpr UINT VERTICES_PER_QUAD = 6;
constexpr UINT BYTES_PER_QUAD = VERTICES_PER_QUAD * sizeof(TQUAD_VERTEX);

// The rectangle arithmetic is 32-bit signed with wrap-around, as the
// platform's LONG sums are; computing wide and narrowing keeps it defined.
LONG Wrap(int64_t Value) { return static_cast<LONG>(static_cast<uint32_t>(Value)); }

RECT MakeRect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom) {
    return RECT{Wrap(Left), Wrap(Top), Wrap(Right), Wrap(Bottom)};
}

UINT BoxEdge(LONG Edge, INT Offset) { return static_cast<UINT>(Wrap(int64_t(Edge) + Offset)); }

}  // namespace

TDisplayManager::TDisplayManager() : DirtyVertexBufferSize(0) {}

TDisplayManager::~TDisplayManager() {
    ReleaseResources();
    DirtyVertexBuffer.reset();
}

void TDisplayManager::InitializeResources(const TDX_RESOURCES& Resources) {
    Device = Resources.Device;
    Context = Resources.Context;
    VertexShader = Resources.VertexShader;
    PixelShader = Resources.PixelShader;
    InputLayout = Resources.InputLayout;
    Sampler = Resources.Sampler;
}

void TDisplayManager::ReleaseResources() {
    Context.Reset();
    Device.Reset();
    MoveSurface.Reset();
    VertexShader.Reset();
    PixelShader.Reset();
    InputLayout.Reset();
    Sampler.Reset();
    RenderTargetView.Reset();
}

TOUTCOME TDisplayManager::ProcessFrame(const TFRAME_DATA& Data, ID3D11Texture2D* SharedSurface, INT DesktopOffsetX,
                                       INT DesktopOffsetY, const DXGI_OUTPUT_DESC& OutputDesc) {
    if (Data.FrameInfo.TotalMetadataBufferSize == 0) return OUTCOME_SUCCESS;

    D3D11_TEXTURE2D_DESC FrameDesc{};
    Data.FrameTexture->GetDesc(&FrameDesc);

    if (Data.MoveCount > 0) {
        const TOUTCOME Outcome =
            CopyMoveRects(SharedSurface, reinterpret_cast<const DXGI_OUTDUPL_MOVE_RECT*>(Data.Metadata),
                          Data.MoveCount, DesktopOffsetX, DesktopOffsetY, OutputDesc, INT(FrameDesc.Width),
                          INT(FrameDesc.Height));
        if (Outcome != OUTCOME_SUCCESS) return Outcome;
    }
    if (Data.DirtyCount > 0) {
        const RECT* Dirty =
            reinterpret_cast<const RECT*>(Data.Metadata + Data.MoveCount * sizeof(DXGI_OUTDUPL_MOVE_RECT));
        return DrawDirtyRects(Data.FrameTexture.Get(), SharedSurface, Dirty, Data.DirtyCount, DesktopOffsetX,
                              DesktopOffsetY, OutputDesc);
    }
    return OUTCOME_SUCCESS;
}

TOUTCOME TDisplayManager::CopyMoveRects(ID3D11Texture2D* SharedSurface, const DXGI_OUTDUPL_MOVE_RECT* Moves,
                                        UINT MoveCount, INT DesktopOffsetX, INT DesktopOffsetY,
                                        const DXGI_OUTPUT_DESC& OutputDesc, INT FrameWidth, INT FrameHeight) {
    D3D11_TEXTURE2D_DESC SharedDesc{};
    SharedSurface->GetDesc(&SharedDesc);

    if (!MoveSurface) {
        D3D11_TEXTURE2D_DESC MoveDesc = SharedDesc;
        MoveDesc.Width = UINT(OutputDesc.DesktopCoordinates.right - OutputDesc.DesktopCoordinates.left);
        MoveDesc.Height = UINT(OutputDesc.DesktopCoordinates.bottom - OutputDesc.DesktopCoordinates.top);
        MoveDesc.BindFlags = D3D11_BIND_RENDER_TARGET;
        MoveDesc.MiscFlags = 0;
        const HRESULT hr = Device->CreateTexture2D(&MoveDesc, nullptr, &MoveSurface);
        if (FAILED(hr)) {
            return ClassifyFailure(Device.Get(), L"Failed to create staging texture for move rects", L"Error", hr,
                                   SYSTEM_TRANSITION_ERRORS);
        }
    }

    const INT OriginX = Wrap(int64_t(OutputDesc.DesktopCoordinates.left) - DesktopOffsetX);
    const INT OriginY = Wrap(int64_t(OutputDesc.DesktopCoordinates.top) - DesktopOffsetY);

    for (UINT i = 0; i < MoveCount; ++i) {
        RECT SourceRect;
        RECT DestRect;
        ComputeMoveRects(OutputDesc, Moves[i], FrameWidth, FrameHeight, SourceRect, DestRect);

        // Through the intermediate texture at the same output-relative place,
        // so that source and destination never overlap within one resource.
        const D3D11_BOX SharedBox{BoxEdge(SourceRect.left, OriginX),  BoxEdge(SourceRect.top, OriginY),    0,
                                  BoxEdge(SourceRect.right, OriginX), BoxEdge(SourceRect.bottom, OriginY), 1};
        Context->CopySubresourceRegion(MoveSurface.Get(), 0, UINT(SourceRect.left), UINT(SourceRect.top), 0,
                                       SharedSurface, 0, &SharedBox);

        const D3D11_BOX MoveBox{UINT(SourceRect.left),  UINT(SourceRect.top),    0,
                                UINT(SourceRect.right), UINT(SourceRect.bottom), 1};
        Context->CopySubresourceRegion(SharedSurface, 0, BoxEdge(DestRect.left, OriginX),
                                       BoxEdge(DestRect.top, OriginY), 0, MoveSurface.Get(), 0, &MoveBox);
    }
    return OUTCOME_SUCCESS;
}

void TDisplayManager::ComputeMoveRects(const DXGI_OUTPUT_DESC& OutputDesc, const DXGI_OUTDUPL_MOVE_RECT& Move,
                                       INT FrameWidth, INT FrameHeight, RECT& SourceRect, RECT& DestRect) {
    const int64_t sx = Move.SourcePoint.x;
    const int64_t sy = Move.SourcePoint.y;
    const int64_t l = Move.DestinationRect.left;
    const int64_t t = Move.DestinationRect.top;
    const int64_t r = Move.DestinationRect.right;
    const int64_t b = Move.DestinationRect.bottom;
    const int64_t w = r - l;
    const int64_t h = b - t;
    const int64_t W = FrameWidth;
    const int64_t H = FrameHeight;

    switch (OutputDesc.Rotation) {
        case DXGI_MODE_ROTATION_UNSPECIFIED:
        case DXGI_MODE_ROTATION_IDENTITY:
            SourceRect = MakeRect(sx, sy, sx + w, sy + h);
            DestRect = MakeRect(l, t, r, b);
            break;
        case DXGI_MODE_ROTATION_ROTATE90:
            SourceRect = MakeRect(H - (sy + h), sx, H - sy, sx + w);
            DestRect = MakeRect(H - b, l, H - t, r);
            break;
        case DXGI_MODE_ROTATION_ROTATE180:
            SourceRect = MakeRect(W - (sx + w), H - (sy + h), W - sx, H - sy);
            DestRect = MakeRect(W - r, H - b, W - l, H - t);
            break;
        case DXGI_MODE_ROTATION_ROTATE270:
            SourceRect = MakeRect(sy, W - (sx + w), sy + h, W - sx);
            DestRect = MakeRect(t, W - r, b, W - l);
            break;
        default:
            SourceRect = RECT{0, 0, 0, 0};
            DestRect = RECT{0, 0, 0, 0};
            break;
    }
}

TOUTCOME TDisplayManager::DrawDirtyRects(ID3D11Texture2D* FrameTexture, ID3D11Texture2D* SharedSurface,
                                         const RECT* Dirty, UINT DirtyCount, INT DesktopOffsetX,
                                         INT DesktopOffsetY, const DXGI_OUTPUT_DESC& OutputDesc) {
    D3D11_TEXTURE2D_DESC SharedDesc{};
    SharedSurface->GetDesc(&SharedDesc);
    D3D11_TEXTURE2D_DESC FrameDesc{};
    FrameTexture->GetDesc(&FrameDesc);

    HRESULT hr = S_OK;
    if (!RenderTargetView) {
        hr = Device->CreateRenderTargetView(SharedSurface, nullptr, &RenderTargetView);
        if (FAILED(hr)) {
            return ClassifyFailure(Device.Get(), L"Failed to create render target view for dirty rects", L"Error", hr,
                                   SYSTEM_TRANSITION_ERRORS);
        }
    }

    const D3D11_SHADER_RESOURCE_VIEW_DESC ViewDesc = WholeTextureViewDesc(FrameDesc);
    ComPtr<ID3D11ShaderResourceView> FrameView;
    hr = Device->CreateShaderResourceView(FrameTexture, &ViewDesc, &FrameView);
    if (FAILED(hr)) {
        return ClassifyFailure(Device.Get(), L"Failed to create shader resource view for dirty rects", L"Error", hr,
                               SYSTEM_TRANSITION_ERRORS);
    }

    const FLOAT BlendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Context->OMSetBlendState(nullptr, BlendFactor, 0xFFFFFFFF);
    ID3D11RenderTargetView* const Targets[1] = {RenderTargetView.Get()};
    Context->OMSetRenderTargets(1, Targets, nullptr);
    Context->VSSetShader(VertexShader.Get(), nullptr, 0);
    Context->PSSetShader(PixelShader.Get(), nullptr, 0);
    ID3D11ShaderResourceView* const Views[1] = {FrameView.Get()};
    Context->PSSetShaderResources(0, 1, Views);
    ID3D11SamplerState* const Samplers[1] = {Sampler.Get()};
    Context->PSSetSamplers(0, 1, Samplers);
    Context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

    // A count whose vertices do not fit 32 bits cannot be allocated either.
    const uint64_t WideBytesNeeded = uint64_t(DirtyCount) * BYTES_PER_QUAD;
    const UINT BytesNeeded = WideBytesNeeded > UINT32_MAX ? 0 : UINT(WideBytesNeeded);
    if (WideBytesNeeded > DirtyVertexBufferSize) {
        DirtyVertexBuffer.reset();
        if (BytesNeeded != 0) {
            DirtyVertexBuffer.reset(new (std::nothrow) TQUAD_VERTEX[BytesNeeded / sizeof(TQUAD_VERTEX)]);
        }
        if (!DirtyVertexBuffer) {
            DirtyVertexBufferSize = 0;
            return ClassifyFailure(nullptr, L"Failed to allocate memory for dirty vertex buffer.", L"Error",
                                   E_OUTOFMEMORY, nullptr);
        }
        DirtyVertexBufferSize = BytesNeeded;
    }

    for (UINT i = 0; i < DirtyCount; ++i) {
        BuildDirtyVertices(&DirtyVertexBuffer[i * VERTICES_PER_QUAD], Dirty[i], DesktopOffsetX, DesktopOffsetY,
                           OutputDesc, SharedDesc, FrameDesc);
    }

    D3D11_BUFFER_DESC BufferDesc{};
    BufferDesc.ByteWidth = BytesNeeded;
    BufferDesc.Usage = D3D11_USAGE_DEFAULT;
    BufferDesc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    BufferDesc.CPUAccessFlags = 0;
    BufferDesc.MiscFlags = 0;
    BufferDesc.StructureByteStride = 0;
    D3D11_SUBRESOURCE_DATA InitData{};
    InitData.pSysMem = DirtyVertexBuffer.get();
    ComPtr<ID3D11Buffer> VertexBuffer;
    hr = Device->CreateBuffer(&BufferDesc, &InitData, &VertexBuffer);
    if (FAILED(hr)) {
        return ClassifyFailure(Device.Get(), L"Failed to create vertex buffer in dirty rect processing", L"Error", hr,
                               SYSTEM_TRANSITION_ERRORS);
    }

    const UINT Stride = sizeof(TQUAD_VERTEX);
    const UINT Offset = 0;
    ID3D11Buffer* const Buffers[1] = {VertexBuffer.Get()};
    Context->IASetVertexBuffers(0, 1, Buffers, &Stride, &Offset);

    D3D11_VIEWPORT Viewport{};
    Viewport.TopLeftX = 0.0f;
    Viewport.TopLeftY = 0.0f;
    Viewport.Width = FLOAT(SharedDesc.Width);
    Viewport.Height = FLOAT(SharedDesc.Height);
    Viewport.MinDepth = 0.0f;
    Viewport.MaxDepth = 1.0f;
    Context->RSSetViewports(1, &Viewport);

    Context->Draw(VERTICES_PER_QUAD * DirtyCount, 0);
    return OUTCOME_SUCCESS;
}

void TDisplayManager::BuildDirtyVertices(TQUAD_VERTEX* Vertices, const RECT& Dirty, INT DesktopOffsetX,
                                         INT DesktopOffsetY, const DXGI_OUTPUT_DESC& OutputDesc,
                                         const D3D11_TEXTURE2D_DESC& SharedDesc,
                                         const D3D11_TEXTURE2D_DESC& FrameDesc) {
    const INT CenterX = INT(SharedDesc.Width / 2);
    const INT CenterY = INT(SharedDesc.Height / 2);
    const RECT& Desktop = OutputDesc.DesktopCoordinates;
    const int64_t OutputWidth = Wrap(int64_t(Desktop.right) - Desktop.left);
    const int64_t OutputHeight = Wrap(int64_t(Desktop.bottom) - Desktop.top);
    const int64_t l = Dirty.left;
    const int64_t t = Dirty.top;
    const int64_t r = Dirty.right;
    const int64_t b = Dirty.bottom;

    // D: the rectangle in desktop orientation relative to the output; the
    // texture points of V0 (bottom-left of D), V1 (top-left), V2
    // (bottom-right) and V5 (top-right).
    RECT Dest;
    POINT Tex0, Tex1, Tex2, Tex5;
    switch (OutputDesc.Rotation) {
        case DXGI_MODE_ROTATION_UNSPECIFIED:
        case DXGI_MODE_ROTATION_IDENTITY:
            Dest = MakeRect(l, t, r, b);
            Tex0 = POINT{Dirty.left, Dirty.bottom};
            Tex1 = POINT{Dirty.left, Dirty.top};
            Tex2 = POINT{Dirty.right, Dirty.bottom};
            Tex5 = POINT{Dirty.right, Dirty.top};
            break;
        case DXGI_MODE_ROTATION_ROTATE90:
            Dest = MakeRect(OutputWidth - b, l, OutputWidth - t, r);
            Tex0 = POINT{Dirty.right, Dirty.bottom};
            Tex1 = POINT{Dirty.left, Dirty.bottom};
            Tex2 = POINT{Dirty.right, Dirty.top};
            Tex5 = POINT{Dirty.left, Dirty.top};
            break;
        case DXGI_MODE_ROTATION_ROTATE180:
            Dest = MakeRect(OutputWidth - r, OutputHeight - b, OutputWidth - l, OutputHeight - t);
            Tex0 = POINT{Dirty.right, Dirty.top};
            Tex1 = POINT{Dirty.right, Dirty.bottom};
            Tex2 = POINT{Dirty.left, Dirty.top};
            Tex5 = POINT{Dirty.left, Dirty.bottom};
            break;
        case DXGI_MODE_ROTATION_ROTATE270:
            Dest = MakeRect(t, OutputHeight - r, b, OutputHeight - l);
            Tex0 = POINT{Dirty.left, Dirty.top};
            Tex1 = POINT{Dirty.right, Dirty.top};
            Tex2 = POINT{Dirty.left, Dirty.bottom};
            Tex5 = POINT{Dirty.right, Dirty.bottom};
            break;
        default:
            // DXGI knows only the rotations 0 to 4: the description is corrupt.
            throw TAssertionFailure("Assertion failure", "Common\\Displaymanager", 342);
    }

    auto PositionX = [&](LONG x) {
        return FLOAT(ClipFromHalf(double(Wrap(int64_t(x) + Desktop.left - DesktopOffsetX - CenterX)), CenterX));
    };
    auto PositionY = [&](LONG y) {
        return FLOAT(-ClipFromHalf(double(Wrap(int64_t(y) + Desktop.top - DesktopOffsetY - CenterY)), CenterY));
    };
    auto TexCoord = [&](POINT p) {
        return Float2(FLOAT(double(p.x) / double(FrameDesc.Width)), FLOAT(double(p.y) / double(FrameDesc.Height)));
    };

    Vertices[0].Pos = Float3(PositionX(Dest.left), PositionY(Dest.bottom), 0.0f);
    Vertices[0].Tex = TexCoord(Tex0);
    Vertices[1].Pos = Float3(PositionX(Dest.left), PositionY(Dest.top), 0.0f);
    Vertices[1].Tex = TexCoord(Tex1);
    Vertices[2].Pos = Float3(PositionX(Dest.right), PositionY(Dest.bottom), 0.0f);
    Vertices[2].Tex = TexCoord(Tex2);
    Vertices[5].Pos = Float3(PositionX(Dest.right), PositionY(Dest.top), 0.0f);
    Vertices[5].Tex = TexCoord(Tex5);
    Vertices[3] = Vertices[2];
    Vertices[4] = Vertices[1];
}
