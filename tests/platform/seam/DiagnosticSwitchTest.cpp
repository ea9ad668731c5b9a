// The switches of the platform's diagnostics: $SKYRIFT_TRACE writes quiet
// failures to standard error, $SKYRIFT_RASTER=reference forces the general
// drawing path. The program runs twice, with both set and with neither; the
// cases of the other run skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <d3d11.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

#include "TestDevice.h"
#include "seam/Trace.h"
#include "InstallSimulatedHost.h"
#include "raster/Rasterizer.h"
#if SKYRIFT_HAVE_X11
#include "hosts/x11/X11Error.h"
#endif

namespace {

using Microsoft::WRL::ComPtr;

// An identifier no interface of the platform has.
constexpr GUID kUnknownInterface{0x12345678, 0x9abc, 0xdef0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};

bool SwitchesSet() { return std::getenv("SKYRIFT_TRACE") != nullptr; }

struct Failures {
    Failures() {
        platform::sim::InstallSimulatedHostForTest();
        device = test_support::CreateDevice();
        ComPtr<IDXGIDevice> dxgiDevice;
        EXPECT_EQ(device.As(&dxgiDevice), S_OK);
        EXPECT_EQ(dxgiDevice->GetAdapter(&adapter), S_OK);
    }

    // Each quiet failure once; what they wrote to standard error.
    std::string Provoke() {
        testing::internal::CaptureStderr();
        D3D11_TEXTURE2D_DESC empty{};
        ComPtr<ID3D11Texture2D> texture;
        EXPECT_EQ(device->CreateTexture2D(&empty, nullptr, &texture), E_INVALIDARG);
        ComPtr<IUnknown> none;
        EXPECT_EQ(device->QueryInterface(kUnknownInterface, reinterpret_cast<void**>(none.GetAddressOf())),
                  E_NOINTERFACE);
        EXPECT_EQ(adapter->QueryInterface(kUnknownInterface, reinterpret_cast<void**>(none.GetAddressOf())),
                  E_NOINTERFACE);
        return testing::internal::GetCapturedStderr();
    }

    ComPtr<ID3D11Device> device;
    ComPtr<IDXGIAdapter> adapter;
};

TEST(Traced, QuietFailuresAreWrittenUnderTheirArea) {
    if (!SwitchesSet()) GTEST_SKIP() << "the run without the switches";
    Failures failures;
    const std::string written = failures.Provoke();
    for (const char* line : {
             "skyrift d3d11: ID3D11Device::CreateTexture2D refused its arguments (0x80070057)\n",
             "skyrift d3d11: QueryInterface for an unknown interface {12345678-9ABC-DEF0-0123-456789ABCDEF}\n",
             "skyrift dxgi: QueryInterface for an unknown interface {12345678-9ABC-DEF0-0123-456789ABCDEF}\n",
         }) {
        EXPECT_NE(written.find(line), std::string::npos) << line << "in:\n" << written;
    }
}

#if SKYRIFT_HAVE_X11
TEST(Traced, AnXErrorThatArrivesAsAnEventIsWritten) {
    if (!SwitchesSet()) GTEST_SKIP() << "the run without the switches";
    xcb_generic_error_t error{};
    error.error_code = XCB_WINDOW;  // BadWindow
    error.major_code = 2;
    testing::internal::CaptureStderr();
    platform::x11::TraceXErrorEvent("presenter", reinterpret_cast<const xcb_generic_event_t&>(error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "skyrift x11: presenter: BadWindow (3) for request 2.0\n");
}
#endif

TEST(Traced, TheReferencePathCanBeForced) {
    if (!SwitchesSet()) GTEST_SKIP() << "the run without the switches";
    EXPECT_EQ(platform::raster::DefaultPathChoice(), platform::raster::PathChoice::GeneralOnly);
    EXPECT_EQ(platform::raster::Rasterizer().GetPathChoice(), platform::raster::PathChoice::GeneralOnly);
}

TEST(Quiet, NothingIsWrittenAndTheFastPathsStayOn) {
    if (SwitchesSet()) GTEST_SKIP() << "the run with the switches";
    Failures failures;
    EXPECT_EQ(failures.Provoke(), "");
#if SKYRIFT_HAVE_X11
    xcb_generic_error_t error{};
    testing::internal::CaptureStderr();
    platform::x11::TraceXErrorEvent("presenter", reinterpret_cast<const xcb_generic_event_t&>(error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
#endif
    EXPECT_FALSE(platform::Tracing(platform::TraceArea::D3D11));
    EXPECT_EQ(platform::raster::Rasterizer().GetPathChoice(), platform::raster::PathChoice::Automatic);
}

TEST(TraceAreas, AreNamedExactlyAndSeparatedByCommas) {
    using platform::TraceArea;
    const auto bits = [](std::initializer_list<TraceArea> areas) {
        uint32_t mask = 0;
        for (TraceArea area : areas) mask |= static_cast<uint32_t>(area);
        return mask;
    };
    const struct {
        const char* text;
        uint32_t areas;
        bool warns;  // about a name it does not know
    } cases[] = {
        {nullptr, 0, false},
        {"", 0, false},
        {"d3d11,dxgi,x11", bits({TraceArea::D3D11, TraceArea::Dxgi, TraceArea::X11}), false},
        {",x11,,", bits({TraceArea::X11}), false},
        {"dxgi,dxgi", bits({TraceArea::Dxgi}), false},
        {"D3D11,all,x11 ", 0, true},
        {"x11,wayland", bits({TraceArea::X11}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(unset)" : c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::ParseTraceAreas(c.text), c.areas);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!said.empty(), c.warns) << said;
    }
}

}  // namespace
