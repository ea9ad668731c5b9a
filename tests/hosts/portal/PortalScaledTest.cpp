// The portal path on a desktop of mixed scales: streams are placed in logical
// units, and the host's outputs say how dense the composed desktop is. A
// stream of the panel at scale 2 keeps every pixel it has; the monitor at
// scale 1 beside it is magnified to its place, as screen copy does.
#include "TestVideoSource.h"

#include <stdlib.h>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "FakePortal.h"
#include "FakePortalCapture.h"
#include "StackCommand.h"
#include "StreamFixture.h"
#include "hosts/portal/PortalCapture.h"
#include "hosts/portal/PortalOutputs.h"
#include "hosts/sim/SimulatedClock.h"

namespace {

using platform::HostOutputDesc;
using platform::IHostDuplication;
using platform::portal::PortalCapture;
using platform::portal::PortalCaptureOptions;
using platform::portal::PortalOutputs;
using platform::portal::PortalStream;
using portal_test::FakePortal;
using portal_test::FakePortalOptions;
using portal_test::FakePortalScript;
using portal_test::TokenFolder;
using portal_test::FrameStore;
using portal_test::SourceFrame;
using portal_test::TestVideoSource;

constexpr std::chrono::seconds kWait{5};
constexpr uint32_t kBackground = 0xFF204060u;
constexpr uint32_t kCorner = 0xFFF0E0D0u;

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

platform::toolkit::CompositorOutput Known(RECT desktop, RECT logical) {
    platform::toolkit::CompositorOutput output;
    output.desc.name = L"OUT";
    output.desc.desktop = desktop;
    output.logical = logical;
    return output;
}

// The background, then one corner pixel of another colour; the frame that
// shows the corner.
HRESULT PaintAndTake(TestVideoSource& source, IHostDuplication& duplication, FrameStore& store) {
    SourceFrame frame;
    frame.damageMeta = false;
    frame.paint = {0, 0, 4096, 4096};
    frame.colour = kBackground;
    if (!source.Send(frame, kWait)) return E_FAIL;
    frame.paint = {0, 0, 1, 1};
    frame.colour = kCorner;
    HRESULT hr = DXGI_ERROR_WAIT_TIMEOUT;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!source.Send(frame, kWait)) return E_FAIL;
        hr = duplication.AcquireNextFrame(500, store.Target(), store.info);
        if (hr == S_OK) duplication.ReleaseFrame();
        if (hr == S_OK && store.At(0, 0) == kCorner) return S_OK;
        if (FAILED(hr) && hr != DXGI_ERROR_WAIT_TIMEOUT) return hr;
    }
    return DXGI_ERROR_WAIT_TIMEOUT;
}

TEST(PortalScaledDesktop, StreamsAreComposedAtThePanelsDensity) {
    if (portal_test::StackMode() != "live") GTEST_SKIP() << "needs the PipeWire of portal-stack.sh";
    // The panel streams its 64 x 48 pixels for 32 x 24 units; the monitor 32 x 24 for as many.
    TestVideoSource panel(64, 48, SPA_VIDEO_FORMAT_BGRx);
    TestVideoSource monitor(32, 24, SPA_VIDEO_FORMAT_BGRx);
    ASSERT_TRUE(panel.Start(kWait));
    ASSERT_TRUE(monitor.Start(kWait));
    FakePortalScript script;
    script.pipeWireSocket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/pipewire-0";
    script.streams = {PortalStream{panel.NodeId(), true, 0, 0, true, 32, 24, 1, "0"},
                      PortalStream{monitor.NodeId(), true, 32, 0, true, 32, 24, 1, "1"}};
    FakePortal fake(script);

    TokenFolder folder;
    ASSERT_TRUE(folder.Made());
    const PortalCaptureOptions options = FakePortalOptions(fake, folder);
    platform::sim::SimulatedClock clock(platform::sim::SimulatedClock::Mode::RealTime);
    auto layout = [] {
        return std::vector<platform::toolkit::CompositorOutput>{Known({0, 0, 64, 48}, {0, 0, 32, 24}),
                                                                Known({64, 0, 128, 48}, {32, 0, 64, 24})};
    };
    PortalOutputs outputs(std::make_unique<PortalCapture>(options, clock), layout, [] { return true; },
                          [](const std::string&) {});
    ASSERT_TRUE(outputs.Start().ok());
    const std::vector<HostOutputDesc> descs = outputs.Enumerate();
    ASSERT_EQ(descs.size(), 2u);
    EXPECT_TRUE(SameRect(descs[0].desktop, RECT{0, 0, 64, 48}));
    EXPECT_TRUE(SameRect(descs[1].desktop, RECT{64, 0, 128, 48}));

    const uint64_t generation = outputs.LayoutGeneration();
    std::unique_ptr<IHostDuplication> panelDuplication;
    std::unique_ptr<IHostDuplication> monitorDuplication;
    ASSERT_EQ(outputs.OpenDuplication(0, generation, panelDuplication), S_OK);
    ASSERT_EQ(outputs.OpenDuplication(1, generation, monitorDuplication), S_OK);
    FrameStore panelStore;
    FrameStore monitorStore;
    panelStore.Size(*panelDuplication);
    monitorStore.Size(*monitorDuplication);
    EXPECT_EQ(panelStore.width, 64u);
    EXPECT_EQ(panelStore.height, 48u);
    EXPECT_EQ(monitorStore.width, 64u);
    EXPECT_EQ(monitorStore.height, 48u);

    // Every pixel of the panel: the corner is one pixel.
    ASSERT_EQ(PaintAndTake(panel, *panelDuplication, panelStore), S_OK);
    EXPECT_EQ(panelStore.At(1, 0), kBackground);
    EXPECT_EQ(panelStore.At(0, 1), kBackground);
    // The monitor's pixel covers two by two.
    ASSERT_EQ(PaintAndTake(monitor, *monitorDuplication, monitorStore), S_OK);
    EXPECT_EQ(monitorStore.At(1, 1), kCorner);
    EXPECT_EQ(monitorStore.At(2, 0), kBackground);
    EXPECT_EQ(monitorStore.At(0, 2), kBackground);

    panelDuplication.reset();
    monitorDuplication.reset();
}

}  // namespace
