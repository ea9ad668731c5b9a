#include "PresentationFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "InstallSimulatedHost.h"
#include "OutputLayout.h"
#include "SimulatedWindowOf.h"
#include "TestDevice.h"
#include "TestWindow.h"
#include "TextureDescription.h"

namespace presentation_test {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"PresentationTestWindow";

uint32_t Channel(uint32_t Pixel, int Shift) { return (Pixel >> Shift) & 0xFF; }

}  // namespace

Image PatternImage(UINT Width, UINT Height) {
    Image Picture{Width, Height, std::vector<uint32_t>(static_cast<size_t>(Width) * Height)};
    for (UINT Y = 0; Y < Height; ++Y) {
        for (UINT X = 0; X < Width; ++X) {
            const uint32_t Block = ((X / 8) + (Y / 8)) % 2 ? 64 : 0;
            const uint32_t R = (X * 255 / std::max(1u, Width - 1)) & 0xFF;
            const uint32_t G = (Y * 255 / std::max(1u, Height - 1)) & 0xFF;
            const uint32_t B = (Block + (X + Y) % 128) & 0xFF;
            Picture.At(X, Y) = Argb(255, R, G, B);
        }
    }
    return Picture;
}

Image SolidImage(UINT Width, UINT Height, uint32_t Pixel) {
    return Image{Width, Height, std::vector<uint32_t>(static_cast<size_t>(Width) * Height, Pixel)};
}

Image ScaleBilinear(const Image& Source, UINT Width, UINT Height) {
    Image Scaled{Width, Height, std::vector<uint32_t>(static_cast<size_t>(Width) * Height)};
    const auto Clamp = [](int Value, UINT Size) { return static_cast<UINT>(std::clamp(Value, 0, int(Size) - 1)); };
    for (UINT Y = 0; Y < Height; ++Y) {
        const double V = (Y + 0.5) / Height * Source.Height - 0.5;
        const int Y0 = static_cast<int>(std::floor(V));
        const double Fy = V - Y0;
        for (UINT X = 0; X < Width; ++X) {
            const double U = (X + 0.5) / Width * Source.Width - 0.5;
            const int X0 = static_cast<int>(std::floor(U));
            const double Fx = U - X0;
            const uint32_t P00 = Source.At(Clamp(X0, Source.Width), Clamp(Y0, Source.Height));
            const uint32_t P10 = Source.At(Clamp(X0 + 1, Source.Width), Clamp(Y0, Source.Height));
            const uint32_t P01 = Source.At(Clamp(X0, Source.Width), Clamp(Y0 + 1, Source.Height));
            const uint32_t P11 = Source.At(Clamp(X0 + 1, Source.Width), Clamp(Y0 + 1, Source.Height));
            uint32_t Pixel = 0;
            for (int Shift = 0; Shift < 32; Shift += 8) {
                const double Top = Channel(P00, Shift) * (1 - Fx) + Channel(P10, Shift) * Fx;
                const double Bottom = Channel(P01, Shift) * (1 - Fx) + Channel(P11, Shift) * Fx;
                Pixel |= static_cast<uint32_t>(std::lround(Top * (1 - Fy) + Bottom * Fy)) << Shift;
            }
            Scaled.At(X, Y) = Pixel;
        }
    }
    return Scaled;
}

int MaxChannelDifference(const Image& A, const Image& B) {
    int Largest = 0;
    for (size_t Index = 0; Index < A.Pixels.size(); ++Index) {
        for (int Shift = 0; Shift < 32; Shift += 8) {
            const int Difference = std::abs(int(Channel(A.Pixels[Index], Shift)) - int(Channel(B.Pixels[Index], Shift)));
            Largest = std::max(Largest, Difference);
        }
    }
    return Largest;
}

std::string DescribePixel(uint32_t Pixel) {
    char Text[64];
    std::snprintf(Text, sizeof(Text), "A%u R%u G%u B%u", Channel(Pixel, 24), Channel(Pixel, 16), Channel(Pixel, 8),
                  Channel(Pixel, 0));
    return Text;
}

bool CaptureSide::Open(HANDLE SharedSurfaceHandle) {
    Surface.Reset();
    KeyedMutex.Reset();
    Device = test_support::CreateDevice(&Context);
    if (!Device) return false;
    auto [Opened, OpenedMutex] = test_support::OpenSharedSurface(Device.Get(), SharedSurfaceHandle);
    Surface = Opened;
    KeyedMutex = OpenedMutex;
    return KeyedMutex != nullptr;
}

void CaptureSide::Compose(const Image& Picture) {
    ASSERT_TRUE(KeyedMutex);
    ASSERT_EQ(KeyedMutex->AcquireSync(0, 0), S_OK) << "key 0 not handed back";
    const D3D11_TEXTURE2D_DESC Desc = test_support::TextureDesc(Picture.Width, Picture.Height);
    D3D11_SUBRESOURCE_DATA Data{Picture.Pixels.data(), Picture.Width * 4, 0};
    ComPtr<ID3D11Texture2D> Source;
    EXPECT_EQ(Device->CreateTexture2D(&Desc, &Data, &Source), S_OK);
    if (Source) Context->CopyResource(Surface.Get(), Source.Get());
    EXPECT_EQ(KeyedMutex->ReleaseSync(1), S_OK);
}

bool CaptureSide::CanTakeKey0() {
    if (!KeyedMutex) return false;
    if (KeyedMutex->AcquireSync(0, 0) != S_OK) return false;
    EXPECT_EQ(KeyedMutex->ReleaseSync(0), S_OK);
    return true;
}

void CaptureSide::AbandonWhileHolding() {
    ASSERT_EQ(KeyedMutex->AcquireSync(0, 0), S_OK);
    KeyedMutex.Reset();
    Surface.Reset();
}

D3D11_TEXTURE2D_DESC CaptureSide::SurfaceDesc() {
    D3D11_TEXTURE2D_DESC Desc{};
    if (Surface) Surface->GetDesc(&Desc);
    return Desc;
}

void PresentationTest::SetUp() {
    Host = platform::sim::InstallSimulatedHostForTest();
    ASSERT_NE(test_support::RegisterTestWindowClass(WINDOW_CLASS, DefWindowProcW), 0);
}

void PresentationTest::TearDown() {
    Manager.reset();
    Capture = CaptureSide{};
    if (Window) DestroyWindow(Window);
    Window = nullptr;
    PumpMessages();
}

void PresentationTest::Restart() {
    TearDown();
    Host = platform::sim::InstallSimulatedHostForTest();
    Manager = std::make_unique<TOutputManager>();
    OutputCount = -7;
    DesktopBounds = RECT{};
    Occluded = false;
}

void PresentationTest::SetOutputs(const std::vector<RECT>& DesktopRects) {
    std::vector<platform::HostOutputDesc> Outputs;
    for (size_t Index = 0; Index < DesktopRects.size(); ++Index) {
        const std::wstring Name = L"\\\\.\\DISPLAY" + std::to_wstring(Index + 1);
        Outputs.push_back(test_support::MakeOutput(Name.c_str(), DesktopRects[Index]));
    }
    Host->Outputs().Set(std::move(Outputs));
}

HWND PresentationTest::CreateShownWindow(UINT ClientWidth, UINT ClientHeight) {
    Window = test_support::CreateShownTestWindow(WINDOW_CLASS, L"Presentation test", ClientWidth, ClientHeight);
    EXPECT_NE(Window, nullptr);
    RECT Client{};
    GetClientRect(Window, &Client);
    EXPECT_EQ(Client.right, static_cast<LONG>(ClientWidth));
    EXPECT_EQ(Client.bottom, static_cast<LONG>(ClientHeight));
    return Window;
}

platform::sim::SimulatedWindow& PresentationTest::HostWindow() {
    auto Native = platform::sim::SimulatedWindowOf(Window);
    if (!Native) throw std::runtime_error("the test window has no simulated window");
    return *Native;
}

void PresentationTest::ResizeWindow(UINT ClientWidth, UINT ClientHeight) {
    HostWindow().Resize(ClientWidth, ClientHeight);
    PumpMessages();
}

void PresentationTest::PumpMessages() { test_support::DispatchPendingMessages(); }

void PresentationTest::StartSingle(UINT SurfaceWidth, UINT SurfaceHeight, UINT ClientWidth, UINT ClientHeight) {
    SetOutputs({RECT{0, 0, static_cast<LONG>(SurfaceWidth), static_cast<LONG>(SurfaceHeight)}});
    CreateShownWindow(ClientWidth, ClientHeight);
    ASSERT_EQ(Initialize(-1), OUTCOME_SUCCESS);
    ASSERT_TRUE(Capture.Open(Manager->GetSharedSurfaceHandle()));
}

TOUTCOME PresentationTest::Initialize(INT SingleOutput) {
    return Manager->InitializeOutput(Window, SingleOutput, OutputCount, DesktopBounds);
}

TOUTCOME PresentationTest::Render(const TPOINTER_INFO* Pointer) {
    const TPOINTER_INFO Hidden{};
    return Manager->RenderToWindow(Pointer ? *Pointer : Hidden, Occluded);
}

TOUTCOME PresentationTest::ComposeAndRender(const Image& Picture, const TPOINTER_INFO* Pointer) {
    Capture.Compose(Picture);
    return Render(Pointer);
}

Image PresentationTest::Presented() {
    const platform::sim::SimulatedWindow::Image Shown = HostWindow().LastPresented();
    Image Picture{Shown.width, Shown.height, std::vector<uint32_t>(static_cast<size_t>(Shown.width) * Shown.height)};
    std::memcpy(Picture.Pixels.data(), Shown.pixels.data(), Picture.Pixels.size() * 4);
    return Picture;
}

uint64_t PresentationTest::PresentCount() { return HostWindow().PresentCount(); }

std::vector<std::wstring> PresentationTest::TakeBoxes() {
    std::vector<std::wstring> Texts;
    for (const auto& Box : Host->MessageBoxes().Shown()) {
        EXPECT_EQ(Box.caption, L"Error");
        Texts.push_back(Box.text);
    }
    Host->MessageBoxes().Clear();
    return Texts;
}

const TPOINTER_INFO& PointerShape::At(INT X, INT Y) {
    Info.ShapeBuffer = Bytes.data();
    Info.ShapeBufferSize = static_cast<UINT>(Bytes.size());
    Info.Position = POINT{X, Y};
    Info.Visible = TRUE;
    return Info;
}

namespace {

PointerShape PixelShape(UINT Type, UINT Width, UINT Height, const std::vector<uint32_t>& Pixels) {
    PointerShape Shape;
    Shape.Bytes.resize(Pixels.size() * 4);
    std::memcpy(Shape.Bytes.data(), Pixels.data(), Shape.Bytes.size());
    Shape.Info.ShapeInfo.Type = Type;
    Shape.Info.ShapeInfo.Width = Width;
    Shape.Info.ShapeInfo.Height = Height;
    Shape.Info.ShapeInfo.Pitch = Width * 4;
    return Shape;
}

}  // namespace

PointerShape ColorShape(UINT Width, UINT Height, const std::vector<uint32_t>& Pixels) {
    return PixelShape(DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR, Width, Height, Pixels);
}

PointerShape MaskedColorShape(UINT Width, UINT Height, const std::vector<uint32_t>& Pixels) {
    return PixelShape(DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MASKED_COLOR, Width, Height, Pixels);
}

PointerShape MonochromeShape(UINT Width, UINT Height, const std::vector<bool>& AndBits,
                             const std::vector<bool>& XorBits) {
    PointerShape Shape;
    const UINT Pitch = (Width + 7) / 8;
    Shape.Bytes.assign(static_cast<size_t>(Pitch) * Height * 2, 0);
    for (UINT Y = 0; Y < Height; ++Y) {
        for (UINT X = 0; X < Width; ++X) {
            const BYTE Bit = static_cast<BYTE>(0x80 >> (X % 8));
            if (AndBits[static_cast<size_t>(Y) * Width + X]) Shape.Bytes[Y * Pitch + X / 8] |= Bit;
            if (XorBits[static_cast<size_t>(Y) * Width + X]) Shape.Bytes[(Y + Height) * Pitch + X / 8] |= Bit;
        }
    }
    Shape.Info.ShapeInfo.Type = DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME;
    Shape.Info.ShapeInfo.Width = Width;
    Shape.Info.ShapeInfo.Height = Height * 2;
    Shape.Info.ShapeInfo.Pitch = Pitch;
    return Shape;
}

}  // namespace presentation_test
