#include "OutputManager.h"

#include <float.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <new>

#include "CommonUnit.h"
#include "DeviceDescriptions.h"
#include "PointerShapeMask.h"
#include "QuadVertices.h"
#include "ShaderPrograms.h"
#include "SharedSurfaceKeys.h"

namespace {

constexpr LPCWSTR ERROR_TITLE = L"Error";
constexpr DWORD RENDER_ACQUIRE_TIMEOUT_MS = 100;
constexpr FLOAT NO_BLEND_FACTOR[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr UINT ALL_SAMPLES = 0xFFFFFFFF;

constexpr LPCWSTR SINGLE_SHARED_TEXTURE_FAILURE = L"Failed to create shared texture";
constexpr LPCWSTR DESKTOP_SHARED_TEXTURE_FAILURE =
    L"Failed to create DirectX shared texture - we are attempting to create a texture the size of the complete "
    L"desktop and this may be larger "
    L"than the maximum texture size of your GPU.  Please try again using the -output command line parameter to "
    L"duplicate only 1 monitor or configure your computer to a single monitor configuration";

// Presentation draws must not trap on invalid floating-point operations; the
// mask is per thread and inherited by threads started later, so setting it
// once, before the first device exists, covers every thread of the process.
void MaskInvalidOperationOnce() {
    static std::atomic<bool> Masked{false};
    if (!Masked.exchange(true)) _controlfp(_EM_INVALID, _EM_INVALID);
}

D3D11_TEXTURE2D_DESC PointerTextureDesc(INT Width, INT Height, D3D11_USAGE Usage, UINT BindFlags,
                                        UINT CPUAccessFlags) {
    D3D11_TEXTURE2D_DESC Desc{};
    Desc.Width = static_cast<UINT>(Width);
    Desc.Height = static_cast<UINT>(Height);
    Desc.MipLevels = 1;
    Desc.ArraySize = 1;
    Desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    Desc.SampleDesc.Count = 1;
    Desc.Usage = Usage;
    Desc.BindFlags = BindFlags;
    Desc.CPUAccessFlags = CPUAccessFlags;
    return Desc;
}

// The length of a shape's span [Start, Start + Size) on a surface span
// [0, Limit): cut at the near edge when it starts before it, else at the far one.
INT ClippedExtent(INT Start, INT Size, INT Limit) {
    if (Start < 0) return Start + Size;
    if (Start + Size > Limit) return Limit - Start;
    return Size;
}

void ClientSize(HWND Window, UINT& Width, UINT& Height) {
    RECT Client{};
    GetClientRect(Window, &Client);
    Width = static_cast<UINT>(Client.right - Client.left);
    Height = static_cast<UINT>(Client.bottom - Client.top);
}

}  // namespace

TOutputManager::TOutputManager() : Window(nullptr), NeedsResize(false), OcclusionCookie(0) {}

TOutputManager::~TOutputManager() { ReleaseResources(); }

TOUTCOME TOutputManager::InitializeOutput(HWND Window, INT SingleOutput, INT& OutputCount, RECT& DesktopBounds) {
    MaskInvalidOperationOnce();
    this->Window = Window;

    HRESULT hr = CreateDeviceWithFallback(Device, Context);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Device creation in OUTPUTMANAGER failed", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    ComPtr<IDXGIAdapter> DxgiAdapter;
    TOUTCOME Ret = GetDeviceAdapter(DxgiAdapter);
    if (Ret != OUTCOME_SUCCESS) return Ret;

    hr = DxgiAdapter->GetParent(IID_PPV_ARGS(&Factory));
    DxgiAdapter.Reset();
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to get parent DXGI Factory", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    hr = Factory->RegisterOcclusionStatusWindow(Window, WM_OCCLUSION_STATUS, &OcclusionCookie);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to register for occlusion message", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    UINT Width = 0;
    UINT Height = 0;
    ClientSize(Window, Width, Height);

    DXGI_SWAP_CHAIN_DESC1 SwapChainDesc{};
    SwapChainDesc.Width = Width;
    SwapChainDesc.Height = Height;
    SwapChainDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    SwapChainDesc.Stereo = FALSE;
    SwapChainDesc.SampleDesc.Count = 1;
    SwapChainDesc.SampleDesc.Quality = 0;
    SwapChainDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    SwapChainDesc.BufferCount = 2;
    SwapChainDesc.Scaling = DXGI_SCALING_STRETCH;
    SwapChainDesc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    SwapChainDesc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    SwapChainDesc.Flags = 0;
    SwapChain.Reset();
    hr = Factory->CreateSwapChainForHwnd(Device.Get(), Window, &SwapChainDesc, nullptr, nullptr, &SwapChain);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create window swapchain", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    hr = Factory->MakeWindowAssociation(Window, DXGI_MWA_NO_ALT_ENTER);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to make window association", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    Ret = CreateSharedSurface(SingleOutput, OutputCount, DesktopBounds);
    if (Ret != OUTCOME_SUCCESS) return Ret;

    Ret = CreateRenderTarget();
    if (Ret != OUTCOME_SUCCESS) return Ret;

    SetViewport(Width, Height);

    const D3D11_SAMPLER_DESC SamplerDesc = LinearClampSamplerDesc();
    Sampler.Reset();
    hr = Device->CreateSamplerState(&SamplerDesc, &Sampler);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create sampler state in OUTPUTMANAGER", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    // Source-alpha blending for the pointer quad; the frame quad draws with
    // no blend state.
    D3D11_BLEND_DESC BlendDesc{};
    BlendDesc.AlphaToCoverageEnable = FALSE;
    BlendDesc.IndependentBlendEnable = FALSE;
    BlendDesc.RenderTarget[0].BlendEnable = TRUE;
    BlendDesc.RenderTarget[0].SrcBlend = D3D11_BLEND_SRC_ALPHA;
    BlendDesc.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    BlendDesc.RenderTarget[0].BlendOp = D3D11_BLEND_OP_ADD;
    BlendDesc.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_ONE;
    BlendDesc.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ZERO;
    BlendDesc.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    BlendDesc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    BlendState.Reset();
    hr = Device->CreateBlendState(&BlendDesc, &BlendState);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create blend state in OUTPUTMANAGER", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    return CreateShaders();
}

TOUTCOME TOutputManager::GetDeviceAdapter(ComPtr<IDXGIAdapter>& Adapter) {
    ComPtr<IDXGIDevice> DxgiDevice;
    HRESULT hr = Device.As(&DxgiDevice);
    if (FAILED(hr)) return ClassifyFailure(nullptr, L"Failed to QI for DXGI Device", ERROR_TITLE, hr, nullptr);

    hr = DxgiDevice->GetParent(IID_PPV_ARGS(&Adapter));
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to get parent DXGI Adapter", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);
    return OUTCOME_SUCCESS;
}

TOUTCOME TOutputManager::CreateSharedSurface(INT SingleOutput, INT& OutputCount, RECT& DesktopBounds) {
    ComPtr<IDXGIAdapter> DxgiAdapter;
    TOUTCOME Ret = GetDeviceAdapter(DxgiAdapter);
    if (Ret != OUTCOME_SUCCESS) return Ret;

    DesktopBounds.left = INT_MAX;
    DesktopBounds.top = INT_MAX;
    DesktopBounds.right = INT_MIN;
    DesktopBounds.bottom = INT_MIN;

    INT Count = 0;
    ComPtr<IDXGIOutput> DxgiOutput;
    if (SingleOutput < 0) {
        // The enumeration ends at the first index that gives no output,
        // whatever the reason.
        for (UINT Index = 0;; ++Index) {
            DxgiOutput.Reset();
            if (FAILED(DxgiAdapter->EnumOutputs(Index, &DxgiOutput))) break;
            ++Count;
            DXGI_OUTPUT_DESC Desc{};
            DxgiOutput->GetDesc(&Desc);
            DesktopBounds.left = std::min(DesktopBounds.left, Desc.DesktopCoordinates.left);
            DesktopBounds.top = std::min(DesktopBounds.top, Desc.DesktopCoordinates.top);
            DesktopBounds.right = std::max(DesktopBounds.right, Desc.DesktopCoordinates.right);
            DesktopBounds.bottom = std::max(DesktopBounds.bottom, Desc.DesktopCoordinates.bottom);
        }
    } else {
        HRESULT hr = DxgiAdapter->EnumOutputs(static_cast<UINT>(SingleOutput), &DxgiOutput);
        if (FAILED(hr))
            return ClassifyFailure(Device.Get(), L"Output specified to be duplicated does not exist", ERROR_TITLE,
                                   hr, nullptr);
        DXGI_OUTPUT_DESC Desc{};
        DxgiOutput->GetDesc(&Desc);
        DesktopBounds = Desc.DesktopCoordinates;
        Count = 1;
    }
    DxgiOutput.Reset();
    DxgiAdapter.Reset();
    OutputCount = Count;

    // Nothing to show yet: the loop rebuilds after its back-off wait.
    if (Count == 0) return OUTCOME_EXPECTED_ERROR;

    D3D11_TEXTURE2D_DESC Desc{};
    Desc.Width = static_cast<UINT>(DesktopBounds.right - DesktopBounds.left);
    Desc.Height = static_cast<UINT>(DesktopBounds.bottom - DesktopBounds.top);
    Desc.MipLevels = 1;
    Desc.ArraySize = 1;
    Desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    Desc.SampleDesc.Count = 1;
    Desc.SampleDesc.Quality = 0;
    Desc.Usage = D3D11_USAGE_DEFAULT;
    Desc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    Desc.CPUAccessFlags = 0;
    Desc.MiscFlags = D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX;
    SharedSurface.Reset();
    HRESULT hr = Device->CreateTexture2D(&Desc, nullptr, &SharedSurface);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(),
                               Count == 1 ? SINGLE_SHARED_TEXTURE_FAILURE : DESKTOP_SHARED_TEXTURE_FAILURE,
                               ERROR_TITLE, hr, SYSTEM_TRANSITION_ERRORS);

    KeyedMutex.Reset();
    hr = SharedSurface.As(&KeyedMutex);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to query for keyed mutex in OUTPUTMANAGER", ERROR_TITLE, hr,
                               nullptr);
    return OUTCOME_SUCCESS;
}

TOUTCOME TOutputManager::CreateRenderTarget() {
    ComPtr<ID3D11Texture2D> BackBuffer;
    HRESULT hr = SwapChain->GetBuffer(0, IID_PPV_ARGS(&BackBuffer));
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to get backbuffer for making render target view in OUTPUTMANAGER",
                               ERROR_TITLE, hr, SYSTEM_TRANSITION_ERRORS);

    RenderTargetView.Reset();
    hr = Device->CreateRenderTargetView(BackBuffer.Get(), nullptr, &RenderTargetView);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create render target view in OUTPUTMANAGER", ERROR_TITLE,
                               hr, SYSTEM_TRANSITION_ERRORS);

    Context->OMSetRenderTargets(1, RenderTargetView.GetAddressOf(), nullptr);
    return OUTCOME_SUCCESS;
}

void TOutputManager::SetViewport(UINT Width, UINT Height) {
    D3D11_VIEWPORT Viewport{};
    Viewport.TopLeftX = 0.0f;
    Viewport.TopLeftY = 0.0f;
    Viewport.Width = static_cast<FLOAT>(Width);
    Viewport.Height = static_cast<FLOAT>(Height);
    Viewport.MinDepth = 0.0f;
    Viewport.MaxDepth = 1.0f;
    Context->RSSetViewports(1, &Viewport);
}

TOUTCOME TOutputManager::CreateShaders() {
    VertexShader.Reset();
    HRESULT hr = Device->CreateVertexShader(VertexShaderCode, VertexShaderCodeLength, nullptr, &VertexShader);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create vertex shader in OUTPUTMANAGER", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    InputLayout.Reset();
    hr = Device->CreateInputLayout(QUAD_INPUT_LAYOUT, static_cast<UINT>(std::size(QUAD_INPUT_LAYOUT)), VertexShaderCode,
                                   VertexShaderCodeLength, &InputLayout);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create input layout in OUTPUTMANAGER", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);
    // Bound once for the life of the context; no drawing step binds it again.
    Context->IASetInputLayout(InputLayout.Get());

    PixelShader.Reset();
    hr = Device->CreatePixelShader(PixelShaderCode, PixelShaderCodeLength, nullptr, &PixelShader);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create pixel shader in OUTPUTMANAGER", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);
    return OUTCOME_SUCCESS;
}

TOUTCOME TOutputManager::ResizeSwapChain() {
    RenderTargetView.Reset();
    // The context's binding is a reference to the back buffer too, and the
    // buffers can only be resized once no reference to them is left.
    Context->OMSetRenderTargets(0, nullptr, nullptr);

    UINT Width = 0;
    UINT Height = 0;
    ClientSize(Window, Width, Height);

    DXGI_SWAP_CHAIN_DESC Desc{};
    SwapChain->GetDesc(&Desc);
    HRESULT hr = SwapChain->ResizeBuffers(Desc.BufferCount, Width, Height, Desc.BufferDesc.Format, Desc.Flags);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to resize swapchain buffers in OUTPUTMANAGER", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    TOUTCOME Ret = CreateRenderTarget();
    if (Ret != OUTCOME_SUCCESS) return Ret;

    SetViewport(Width, Height);
    return OUTCOME_SUCCESS;
}

HANDLE TOutputManager::GetSharedSurfaceHandle() {
    if (!SharedSurface) return nullptr;
    ComPtr<IDXGIResource> DxgiResource;
    if (FAILED(SharedSurface.As(&DxgiResource))) return nullptr;
    HANDLE Handle = nullptr;
    DxgiResource->GetSharedHandle(&Handle);
    return Handle;
}

void TOutputManager::NotifyWindowResized() { NeedsResize.store(true); }

void TOutputManager::ReleaseResources() {
    VertexShader.Reset();
    PixelShader.Reset();
    InputLayout.Reset();
    RenderTargetView.Reset();
    Sampler.Reset();
    BlendState.Reset();
    Context.Reset();
    Device.Reset();
    SwapChain.Reset();
    SharedSurface.Reset();
    KeyedMutex.Reset();
    if (Factory) {
        if (OcclusionCookie != 0) {
            Factory->UnregisterOcclusionStatus(OcclusionCookie);
            OcclusionCookie = 0;
        }
        Factory.Reset();
    }
}

TOUTCOME TOutputManager::RenderToWindow(const TPOINTER_INFO& PointerInfo, bool& Occluded) {
    HRESULT hr = KeyedMutex->AcquireSync(PRESENTATION_KEY, RENDER_ACQUIRE_TIMEOUT_MS);
    // No capture thread handed a new frame over: nothing to draw this pass.
    if (hr == static_cast<HRESULT>(WAIT_TIMEOUT)) return OUTCOME_SUCCESS;
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to acquire Keyed mutex in OUTPUTMANAGER", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    TOUTCOME Ret = DrawFrame();
    if (Ret == OUTCOME_SUCCESS && PointerInfo.Visible) Ret = DrawPointer(PointerInfo);

    // Handed back whatever the drawing gave, so the capture threads go on.
    hr = KeyedMutex->ReleaseSync(CAPTURE_KEY);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to Release Keyed mutex in OUTPUTMANAGER", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);
    if (Ret != OUTCOME_SUCCESS) return Ret;

    hr = SwapChain->Present(1, 0);
    if (FAILED(hr)) return ClassifyFailure(Device.Get(), L"Failed to present", ERROR_TITLE, hr, SYSTEM_TRANSITION_ERRORS);
    if (hr == DXGI_STATUS_OCCLUDED) Occluded = true;
    return OUTCOME_SUCCESS;
}

TOUTCOME TOutputManager::DrawFrame() {
    if (NeedsResize.exchange(false)) {
        TOUTCOME Ret = ResizeSwapChain();
        if (Ret != OUTCOME_SUCCESS) return Ret;
    }

    TQUAD_VERTEX Vertices[QUAD_VERTEX_COUNT];
    FillQuad(Vertices, -1.0f, 1.0f, 1.0f, -1.0f);

    D3D11_TEXTURE2D_DESC FrameDesc{};
    SharedSurface->GetDesc(&FrameDesc);
    const D3D11_SHADER_RESOURCE_VIEW_DESC ShaderDesc = WholeTextureViewDesc(FrameDesc);
    ComPtr<ID3D11ShaderResourceView> ShaderResource;
    HRESULT hr = Device->CreateShaderResourceView(SharedSurface.Get(), &ShaderDesc, &ShaderResource);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create shader resource when drawing a frame", ERROR_TITLE,
                               hr, SYSTEM_TRANSITION_ERRORS);

    Context->OMSetBlendState(nullptr, NO_BLEND_FACTOR, ALL_SAMPLES);
    Context->OMSetRenderTargets(1, RenderTargetView.GetAddressOf(), nullptr);
    Context->VSSetShader(VertexShader.Get(), nullptr, 0);
    Context->PSSetShader(PixelShader.Get(), nullptr, 0);
    Context->PSSetShaderResources(0, 1, ShaderResource.GetAddressOf());
    Context->PSSetSamplers(0, 1, Sampler.GetAddressOf());
    // Stays set for the pointer quad of the same pass.
    Context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

    const D3D11_BUFFER_DESC BufferDesc = QuadBufferDesc();
    D3D11_SUBRESOURCE_DATA InitData{};
    InitData.pSysMem = Vertices;
    ComPtr<ID3D11Buffer> VertexBuffer;
    hr = Device->CreateBuffer(&BufferDesc, &InitData, &VertexBuffer);
    if (FAILED(hr)) {
        ShaderResource.Reset();
        return ClassifyFailure(Device.Get(), L"Failed to create vertex buffer when drawing a frame", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);
    }

    const UINT Stride = QUAD_VERTEX_STRIDE;
    const UINT Offset = 0;
    Context->IASetVertexBuffers(0, 1, VertexBuffer.GetAddressOf(), &Stride, &Offset);
    Context->Draw(QUAD_VERTEX_COUNT, 0);
    return OUTCOME_SUCCESS;
}

TOUTCOME TOutputManager::DrawPointer(const TPOINTER_INFO& PointerInfo) {
    // A failed shape read frees the buffer but keeps the position and the old
    // shape description, and the surface is handed over all the same: there
    // is nothing to draw until the next shape arrives.
    if (!PointerInfo.ShapeBuffer) return OUTCOME_SUCCESS;

    D3D11_TEXTURE2D_DESC FullDesc{};
    SharedSurface->GetDesc(&FullDesc);
    const INT DesktopWidth = static_cast<INT>(FullDesc.Width);
    const INT DesktopHeight = static_cast<INT>(FullDesc.Height);
    const INT CenterX = DesktopWidth / 2;
    const INT CenterY = DesktopHeight / 2;

    INT PtrLeft = 0;
    INT PtrTop = 0;
    INT PtrWidth = 0;
    INT PtrHeight = 0;
    std::unique_ptr<BYTE[]> InitBuffer;
    D3D11_BOX Box{};
    Box.front = 0;
    Box.back = 1;

    switch (PointerInfo.ShapeInfo.Type) {
        case DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR:
            // Drawn whole: the rasteriser clips what lies past the viewport.
            PtrLeft = PointerInfo.Position.x;
            PtrTop = PointerInfo.Position.y;
            PtrWidth = static_cast<INT>(PointerInfo.ShapeInfo.Width);
            PtrHeight = static_cast<INT>(PointerInfo.ShapeInfo.Height);
            break;
        case DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME:
        case DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MASKED_COLOR: {
            const bool IsMonochrome = PointerInfo.ShapeInfo.Type == DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME;
            TOUTCOME Ret = ProcessMaskedShape(IsMonochrome, PointerInfo, PtrWidth, PtrHeight, PtrLeft, PtrTop,
                                              InitBuffer, Box);
            if (Ret != OUTCOME_SUCCESS) return Ret;
            break;
        }
        default:
            break;
    }

    // Numerators in 32-bit integers, divided in double precision: the quad
    // is placed by the surface's size, so it lands right whatever the client size.
    const auto ToClipX = [CenterX](INT X) { return static_cast<float>(ClipFromHalf(X - CenterX, CenterX)); };
    const auto ToClipY = [CenterY](INT Y) { return static_cast<float>(-ClipFromHalf(Y - CenterY, CenterY)); };
    TQUAD_VERTEX Vertices[QUAD_VERTEX_COUNT];
    FillQuad(Vertices, ToClipX(PtrLeft), ToClipY(PtrTop), ToClipX(PtrLeft + PtrWidth), ToClipY(PtrTop + PtrHeight));

    const D3D11_TEXTURE2D_DESC Desc = PointerTextureDesc(PtrWidth, PtrHeight, D3D11_USAGE_DEFAULT,
                                                         D3D11_BIND_SHADER_RESOURCE, 0);
    D3D11_SUBRESOURCE_DATA InitData{};
    InitData.pSysMem = PointerInfo.ShapeInfo.Type == DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR
                           ? static_cast<const void*>(PointerInfo.ShapeBuffer)
                           : static_cast<const void*>(InitBuffer.get());
    InitData.SysMemPitch = PointerInfo.ShapeInfo.Type == DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR
                               ? PointerInfo.ShapeInfo.Pitch
                               : static_cast<UINT>(PtrWidth) * 4;
    InitData.SysMemSlicePitch = 0;

    ComPtr<ID3D11Texture2D> MouseTex;
    HRESULT hr = Device->CreateTexture2D(&Desc, &InitData, &MouseTex);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create mouse pointer texture", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    const D3D11_SHADER_RESOURCE_VIEW_DESC ShaderDesc = WholeTextureViewDesc(Desc);
    ComPtr<ID3D11ShaderResourceView> ShaderRes;
    hr = Device->CreateShaderResourceView(MouseTex.Get(), &ShaderDesc, &ShaderRes);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create shader resource from mouse pointer texture",
                               ERROR_TITLE, hr, SYSTEM_TRANSITION_ERRORS);

    const D3D11_BUFFER_DESC BufferDesc = QuadBufferDesc();
    D3D11_SUBRESOURCE_DATA VertexData{};
    VertexData.pSysMem = Vertices;
    ComPtr<ID3D11Buffer> VertexBuffer;
    hr = Device->CreateBuffer(&BufferDesc, &VertexData, &VertexBuffer);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to create mouse pointer vertex buffer in OutputManager",
                               ERROR_TITLE, hr, SYSTEM_TRANSITION_ERRORS);

    const UINT Stride = QUAD_VERTEX_STRIDE;
    const UINT Offset = 0;
    Context->IASetVertexBuffers(0, 1, VertexBuffer.GetAddressOf(), &Stride, &Offset);
    Context->OMSetBlendState(BlendState.Get(), NO_BLEND_FACTOR, ALL_SAMPLES);
    Context->OMSetRenderTargets(1, RenderTargetView.GetAddressOf(), nullptr);
    Context->VSSetShader(VertexShader.Get(), nullptr, 0);
    Context->PSSetShader(PixelShader.Get(), nullptr, 0);
    Context->PSSetShaderResources(0, 1, ShaderRes.GetAddressOf());
    Context->PSSetSamplers(0, 1, Sampler.GetAddressOf());
    Context->Draw(QUAD_VERTEX_COUNT, 0);
    return OUTCOME_SUCCESS;
}

TOUTCOME TOutputManager::ProcessMaskedShape(bool IsMonochrome, const TPOINTER_INFO& PointerInfo, INT& Width,
                                            INT& Height, INT& Left, INT& Top, std::unique_ptr<BYTE[]>& Buffer,
                                            D3D11_BOX& Box) {
    D3D11_TEXTURE2D_DESC FullDesc{};
    SharedSurface->GetDesc(&FullDesc);
    const INT DesktopWidth = static_cast<INT>(FullDesc.Width);
    const INT DesktopHeight = static_cast<INT>(FullDesc.Height);
    const INT GivenLeft = PointerInfo.Position.x;
    const INT GivenTop = PointerInfo.Position.y;
    const INT ShapeWidth = static_cast<INT>(PointerInfo.ShapeInfo.Width);
    // A monochrome shape holds its AND mask above its XOR mask.
    const INT ShapeHeight = static_cast<INT>(IsMonochrome ? PointerInfo.ShapeInfo.Height / 2
                                                          : PointerInfo.ShapeInfo.Height);

    // Only the part of the shape that lies on the surface is prepared.
    Width = ClippedExtent(GivenLeft, ShapeWidth, DesktopWidth);
    Height = ClippedExtent(GivenTop, ShapeHeight, DesktopHeight);

    Left = GivenLeft < 0 ? 0 : GivenLeft;
    Top = GivenTop < 0 ? 0 : GivenTop;

    const D3D11_TEXTURE2D_DESC CopyDesc =
        PointerTextureDesc(Width, Height, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
    ComPtr<ID3D11Texture2D> CopyBuffer;
    HRESULT hr = Device->CreateTexture2D(&CopyDesc, nullptr, &CopyBuffer);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed creating staging texture for pointer", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    Box.left = static_cast<UINT>(Left);
    Box.top = static_cast<UINT>(Top);
    Box.right = static_cast<UINT>(Left + Width);
    Box.bottom = static_cast<UINT>(Top + Height);
    Context->CopySubresourceRegion(CopyBuffer.Get(), 0, 0, 0, 0, SharedSurface.Get(), 0, &Box);

    ComPtr<IDXGISurface> CopySurface;
    hr = CopyBuffer.As(&CopySurface);
    CopyBuffer.Reset();
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to QI staging texture into IDXGISurface for pointer",
                               ERROR_TITLE, hr, SYSTEM_TRANSITION_ERRORS);

    DXGI_MAPPED_RECT MappedSurface{};
    hr = CopySurface->Map(&MappedSurface, DXGI_MAP_READ);
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to map surface for pointer", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);

    Buffer.reset(new (std::nothrow) BYTE[static_cast<size_t>(Width) * Height * 4]);
    if (!Buffer) {
        CopySurface->Unmap();
        return ClassifyFailure(nullptr, L"Failed to allocate memory for new mouse shape buffer.", ERROR_TITLE,
                               E_OUTOFMEMORY, nullptr);
    }

    const INT SkipX = GivenLeft < 0 ? -GivenLeft : 0;
    const INT SkipY = GivenTop < 0 ? -GivenTop : 0;
    ApplyPointerShapeMask(IsMonochrome, PointerInfo, Width, Height, SkipX, SkipY, MappedSurface.pBits,
                          static_cast<UINT>(MappedSurface.Pitch), Buffer.get());

    hr = CopySurface->Unmap();
    if (FAILED(hr))
        return ClassifyFailure(Device.Get(), L"Failed to unmap surface for pointer", ERROR_TITLE, hr,
                               SYSTEM_TRANSITION_ERRORS);
    return OUTCOME_SUCCESS;
}
