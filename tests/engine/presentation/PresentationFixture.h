// What the presentation tests share: a simulated host with outputs, a shown
// window of a chosen client size, the output manager under test, a capture
// side that composes known images into the shared surface on a device of its
// own (as a capture thread does), and images to compare with.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OutputManager.h"
#include "hosts/sim/SimulatedHost.h"
#include "hosts/sim/SimulatedWindow.h"

namespace presentation_test {

// B8G8R8A8 pixels held as 0xAARRGGBB values, rows without gaps.
struct Image {
    UINT Width = 0;
    UINT Height = 0;
    std::vector<uint32_t> Pixels;

    uint32_t At(UINT X, UINT Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
    uint32_t& At(UINT X, UINT Y) { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};

constexpr uint32_t Argb(uint32_t A, uint32_t R, uint32_t G, uint32_t B) { return A << 24 | R << 16 | G << 8 | B; }

// A deterministic picture with gradients and 8-pixel blocks, so that a
// misplaced or misscaled sample shows.
Image PatternImage(UINT Width, UINT Height);
Image SolidImage(UINT Width, UINT Height, uint32_t Pixel);
// Bilinear scaling with texel centres at half-integers and clamped edges.
Image ScaleBilinear(const Image& Source, UINT Width, UINT Height);
// Largest difference of any channel between two images of one size.
int MaxChannelDifference(const Image& A, const Image& B);
std::string DescribePixel(uint32_t Pixel);

// A capture thread's view of the shared surface: its own device, the surface
// opened by its handle and its keyed mutex.
class CaptureSide {
public:
    // False (with a test failure) when the handle cannot be opened.
    bool Open(HANDLE SharedSurfaceHandle);
    // Takes key 0, copies the image into the surface and hands over with key 1.
    void Compose(const Image& Picture);
    // Whether key 0 can be taken right now (it is released again with key 0).
    bool CanTakeKey0();
    // Takes key 0 and lets the texture object go while holding it.
    void AbandonWhileHolding();
    D3D11_TEXTURE2D_DESC SurfaceDesc();

private:
    ComPtr<ID3D11Device> Device;
    ComPtr<ID3D11DeviceContext> Context;
    ComPtr<ID3D11Texture2D> Surface;
    ComPtr<IDXGIKeyedMutex> KeyedMutex;
};

class PresentationTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Back to the state after SetUp, on a fresh host: for tables whose rows
    // each need a clean start.
    void Restart();

    // Replaces the host's outputs.
    void SetOutputs(const std::vector<RECT>& DesktopRects);
    // A shown top-level window with the given client size; pumps its
    // creation messages.
    HWND CreateShownWindow(UINT ClientWidth, UINT ClientHeight);
    platform::sim::SimulatedWindow& HostWindow();
    // Resizes the window and delivers the size message.
    void ResizeWindow(UINT ClientWidth, UINT ClientHeight);
    void PumpMessages();

    // One output of the given size at the origin, a window of the given
    // client size, the manager initialised and the capture side opened.
    void StartSingle(UINT SurfaceWidth, UINT SurfaceHeight, UINT ClientWidth, UINT ClientHeight);
    TOUTCOME Initialize(INT SingleOutput);
    // RenderToWindow with a hidden pointer (or the given one).
    TOUTCOME Render(const TPOINTER_INFO* Pointer = nullptr);
    // Composes Picture and renders it.
    TOUTCOME ComposeAndRender(const Image& Picture, const TPOINTER_INFO* Pointer = nullptr);
    Image Presented();
    uint64_t PresentCount();

    // Texts of the boxes shown since the last call (every one titled "Error").
    std::vector<std::wstring> TakeBoxes();

    std::shared_ptr<platform::sim::SimulatedHost> Host;
    std::unique_ptr<TOutputManager> Manager = std::make_unique<TOutputManager>();
    CaptureSide Capture;
    HWND Window = nullptr;
    INT OutputCount = -7;
    RECT DesktopBounds{};
    bool Occluded = false;
};

// A shape record whose buffer the test owns.
struct PointerShape {
    std::vector<BYTE> Bytes;
    TPOINTER_INFO Info{};

    // Visible, at (X, Y), with Bytes as its buffer.
    const TPOINTER_INFO& At(INT X, INT Y);
};

PointerShape ColorShape(UINT Width, UINT Height, const std::vector<uint32_t>& Pixels);
PointerShape MaskedColorShape(UINT Width, UINT Height, const std::vector<uint32_t>& Pixels);
// AndBits and XorBits hold one bool per pixel, rows of Width.
PointerShape MonochromeShape(UINT Width, UINT Height, const std::vector<bool>& AndBits,
                             const std::vector<bool>& XorBits);

}  // namespace presentation_test
