// The vocabulary every part of the engine and both programs share: outcome
// codes, the occlusion message, the records that travel between the managers
// and the capture threads, and the quad vertex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

typedef int32_t TOUTCOME;
constexpr TOUTCOME OUTCOME_SUCCESS = 0;
constexpr TOUTCOME OUTCOME_EXPECTED_ERROR = 1;
constexpr TOUTCOME OUTCOME_UNEXPECTED_ERROR = 2;

// Registered with DXGI for occlusion notices of the presentation window.
constexpr UINT WM_OCCLUSION_STATUS = WM_USER;

// One acquired desktop frame of one output.
struct TFRAME_DATA {
    ComPtr<ID3D11Texture2D> FrameTexture;
    DXGI_OUTDUPL_FRAME_INFO FrameInfo;
    // Borrowed from the duplication manager: MoveCount move rectangles, then
    // DirtyCount dirty rectangles. Null when the frame has no metadata.
    BYTE* Metadata;
    UINT DirtyCount;
    UINT MoveCount;
};

// The pointer state shared by all capture threads of one thread manager and
// the presentation loop; guarded by the shared surface's keyed mutex alone.
struct TPOINTER_INFO {
    BYTE* ShapeBuffer;  // owned; freed by ReleaseThreads
    DXGI_OUTDUPL_POINTER_SHAPE_INFO ShapeInfo;
    POINT Position;  // shared-surface coordinates of the shape's top-left
    BOOL Visible;
    UINT ShapeBufferSize;
    UINT OwnerOutput;
    LONGLONG LastUpdateTime;
};

// One capture thread's own Direct3D objects.
struct TDX_RESOURCES {
    ComPtr<ID3D11Device> Device;
    ComPtr<ID3D11DeviceContext> Context;
    ComPtr<ID3D11VertexShader> VertexShader;
    ComPtr<ID3D11PixelShader> PixelShader;
    ComPtr<ID3D11InputLayout> InputLayout;
    ComPtr<ID3D11SamplerState> Sampler;
};

// Everything one capture thread is given.
struct TTHREAD_DATA {
    HANDLE UnexpectedErrorEvent;   // borrowed
    HANDLE ExpectedErrorEvent;     // borrowed
    HANDLE TerminateThreadsEvent;  // borrowed
    HANDLE SharedSurfaceHandle;
    UINT OutputIndex;
    INT DesktopOffsetX;
    INT DesktopOffsetY;
    TPOINTER_INFO* PointerInfo;  // borrowed
    TDX_RESOURCES DxResources;   // owned
};

struct TFLOAT2 {
    float X;
    float Y;
};

struct TFLOAT3 {
    float X;
    float Y;
    float Z;
};

struct TQUAD_VERTEX {
    TFLOAT3 Pos;
    TFLOAT2 Tex;
};

static_assert(sizeof(TQUAD_VERTEX) == 20, "a vertex is five packed floats");
static_assert(offsetof(TQUAD_VERTEX, Tex) == 12, "Tex follows the three position floats");
static_assert(sizeof(TTHREAD_DATA) == 104, "TTHREAD_DATA keeps its 64-bit layout");

TFLOAT2 Float2(float X, float Y);
TFLOAT3 Float3(float X, float Y, float Z);

// Form viewer report callback: Sender is the reporting object.
using TMsgReportEvent = std::function<void(void* Sender, const std::wstring& Msg)>;
