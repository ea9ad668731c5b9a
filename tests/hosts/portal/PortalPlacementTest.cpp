// Screen-cast streams, placed in logical units, on the composed desktop of
// the host's own outputs.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/portal/PortalOutputs.h"

namespace platform::portal {
namespace {

HostOutputDesc Stream(RECT logical) {
    HostOutputDesc desc;
    desc.name = L"Screen cast";
    desc.desktop = logical;
    return desc;
}

toolkit::CompositorOutput Known(const wchar_t* name, RECT desktop, RECT logical) {
    toolkit::CompositorOutput output;
    output.desc.name = name;
    output.desc.desktop = desktop;
    output.desc.refreshHz = 75;
    output.logical = logical;
    return output;
}

void ExpectRect(const RECT& got, const RECT& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

// A panel at scale 2 with a monitor at scale 1 right of it: the streams land
// where screen copy puts the same outputs, so both paths show one desktop.
TEST(PortalPlacement, StreamsTakeThePlaceOfTheOutputsTheyShow) {
    const std::vector<toolkit::CompositorOutput> compositor{
        Known(L"PANEL", {0, 0, 2560, 1440}, {0, 0, 1280, 720}),
        Known(L"MONITOR", {2560, 0, 6400, 2160}, {1280, 0, 3200, 1080})};
    std::vector<HostOutputDesc> streams{Stream({0, 0, 1280, 720}), Stream({1280, 0, 3200, 1080}),
                                        Stream({3200, 0, 3840, 480})};
    PlaceOnDesktop(streams, compositor);
    ExpectRect(streams[0].desktop, {0, 0, 2560, 1440});
    EXPECT_EQ(streams[0].name, L"PANEL");
    EXPECT_EQ(streams[0].refreshHz, 75u);
    ExpectRect(streams[1].desktop, {2560, 0, 6400, 2160});
    EXPECT_EQ(streams[1].name, L"MONITOR");
    // A stream of no known output (a virtual one) at the same density.
    ExpectRect(streams[2].desktop, {6400, 0, 7680, 960});
    EXPECT_EQ(streams[2].name, L"Screen cast");
}

TEST(PortalPlacement, WithoutTheCompositorsOutputsStreamsKeepTheirLogicalPlaces) {
    std::vector<HostOutputDesc> streams{Stream({0, 0, 1280, 720}), Stream({1280, 0, 3200, 1080})};
    PlaceOnDesktop(streams, {});
    ExpectRect(streams[0].desktop, {0, 0, 1280, 720});
    ExpectRect(streams[1].desktop, {1280, 0, 3200, 1080});
}

}  // namespace
}  // namespace platform::portal
