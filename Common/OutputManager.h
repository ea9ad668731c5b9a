// The presentation side: the device that draws into the window, the swap
// chain, the desktop-sized shared surface the capture threads compose into,
// and the drawing of that surface and of the mouse pointer.
#pragma once

#include <atomic>
#include <memory>

#include "commonTypes.h"

class TOutputManager {
public:
    TOutputManager();
    virtual ~TOutputManager();
    TOutputManager(const TOutputManager&) = delete;
    TOutputManager& operator=(const TOutputManager&) = delete;

    // SingleOutput < 0 asks for all outputs of the adapter. On success every
    // resource exists and OutputCount/DesktopBounds describe the shared surface.
    TOUTCOME InitializeOutput(HWND Window, INT SingleOutput, INT& OutputCount, RECT& DesktopBounds);
    // Null when the shared surface cannot give a handle.
    HANDLE GetSharedSurfaceHandle();
    // Safe from any thread: the next drawn frame follows the window's size first.
    void NotifyWindowResized();
    // Leaves the object as freshly constructed, except Window and the resize flag.
    void ReleaseResources();

    // One presentation pass. Occluded is only ever set to true, when the
    // presented window cannot be seen. A pass without a new capture within
    // 100 ms draws nothing and succeeds.
    TOUTCOME RenderToWindow(const TPOINTER_INFO& PointerInfo, bool& Occluded);

    // The one step of the pointer's drawing that is checked on its own (its
    // clipping and pixels). Prepares a monochrome (IsMonochrome) or
    // masked-colour shape over the desktop pixels under it, clipped to the
    // shared surface: Left, Top, Width and Height give the part drawn, Buffer
    // its final pixels (Width * 4 bytes per row), Box the region read back
    // (front and back set by the caller).
    TOUTCOME ProcessMaskedShape(bool IsMonochrome, const TPOINTER_INFO& PointerInfo, INT& Width, INT& Height,
                                INT& Left, INT& Top, std::unique_ptr<BYTE[]>& Buffer, D3D11_BOX& Box);

private:
    // The steps the operations above are built from.
    TOUTCOME CreateSharedSurface(INT SingleOutput, INT& OutputCount, RECT& DesktopBounds);
    TOUTCOME CreateRenderTarget();
    void SetViewport(UINT Width, UINT Height);
    TOUTCOME CreateShaders();
    TOUTCOME ResizeSwapChain();
    TOUTCOME DrawFrame();
    // Draws nothing while the record holds no shape buffer.
    TOUTCOME DrawPointer(const TPOINTER_INFO& PointerInfo);
    // The adapter of Device, through its IDXGIDevice.
    TOUTCOME GetDeviceAdapter(ComPtr<IDXGIAdapter>& Adapter);

    ComPtr<IDXGISwapChain1> SwapChain;
    ComPtr<ID3D11Device> Device;
    ComPtr<IDXGIFactory2> Factory;
    ComPtr<ID3D11DeviceContext> Context;
    ComPtr<ID3D11RenderTargetView> RenderTargetView;
    ComPtr<ID3D11SamplerState> Sampler;
    ComPtr<ID3D11BlendState> BlendState;
    ComPtr<ID3D11VertexShader> VertexShader;
    ComPtr<ID3D11PixelShader> PixelShader;
    ComPtr<ID3D11InputLayout> InputLayout;
    ComPtr<ID3D11Texture2D> SharedSurface;
    ComPtr<IDXGIKeyedMutex> KeyedMutex;
    HWND Window;
    std::atomic<bool> NeedsResize;
    DWORD OcclusionCookie;
};
