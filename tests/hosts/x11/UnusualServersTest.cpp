// Capture from X servers unlike the usual 24-bit one with DAMAGE: without
// DAMAGE (the output read at every refresh and compared), with 16-, 15- and
// 8-bit roots (converted from the visual's masks or its fixed palette); the
// picture is right in every case and a still screen reports nothing. A root
// whose colours programs may change is refused by the host.
#include <gtest/gtest.h>

#include <cstdlib>

#include "LiveDesktop.h"

namespace x11test {
namespace {

using platform::HostFrame;
using platform::IHostDuplication;

struct ServerCase {
    const char* name;
    const char* screen;
    std::vector<std::string> arguments;
};

void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.name; }

class UnusualServer : public LiveDesktop, public testing::WithParamInterface<ServerCase> {
protected:
    std::string ScreenSpec() const override { return GetParam().screen; }
    std::vector<std::string> ServerArguments() const override { return GetParam().arguments; }

    // The pixel the server gives this colour (the nearest it has), and the
    // colour that pixel shows as B8G8R8A8.
    std::pair<uint32_t, uint32_t> Colour(uint16_t red, uint16_t green, uint16_t blue) {
        auto* reply = xcb_alloc_color_reply(painter_, xcb_alloc_color(painter_, screen_->default_colormap, red, green, blue),
                                            nullptr);
        EXPECT_NE(reply, nullptr);
        if (reply == nullptr) return {0, 0};
        const uint32_t shown = 0xFF000000u | uint32_t(reply->red >> 8) << 16 | uint32_t(reply->green >> 8) << 8 |
                               uint32_t(reply->blue >> 8);
        const std::pair<uint32_t, uint32_t> result{reply->pixel, shown};
        std::free(reply);
        return result;
    }
};

TEST_P(UnusualServer, ThePictureIsRightAndAStillScreenReportsNothing) {
    ASSERT_TRUE(host_->CanCapture()) << host_->RootFormat();
    const auto [background, backgroundShown] = Colour(0x2000, 0x8000, 0xE000);
    const auto [painted, paintedShown] = Colour(0xFFFF, 0x4000, 0x0000);
    ASSERT_NE(backgroundShown, paintedShown);
    FillRect(Root(), 0, 0, 640, 480, background);

    std::unique_ptr<IHostDuplication> duplication;
    ASSERT_EQ(host_->Outputs().OpenDuplication(0, host_->Outputs().LayoutGeneration(), duplication), S_OK);
    FrameImage image(*duplication);
    HostFrame frame;
    ASSERT_EQ(duplication->AcquireNextFrame(2000, image.target, frame), S_OK);
    duplication->ReleaseFrame();
    EXPECT_EQ(image.At(0, 0), backgroundShown);
    EXPECT_EQ(image.At(639, 479), backgroundShown);

    FillRect(Root(), 101, 100, 51, 41, painted);
    ASSERT_EQ(duplication->AcquireNextFrame(2000, image.target, frame), S_OK);
    duplication->ReleaseFrame();
    ASSERT_FALSE(frame.dirty.empty());
    const RECT& dirty = frame.dirty.front();
    EXPECT_TRUE(dirty.left <= 101 && dirty.top <= 100 && dirty.right >= 152 && dirty.bottom >= 141);
    EXPECT_EQ(image.At(101, 100), paintedShown);
    EXPECT_EQ(image.At(151, 140), paintedShown);
    EXPECT_EQ(image.At(100, 100), backgroundShown);
    EXPECT_EQ(image.At(152, 141), backgroundShown);

    // Nothing changed since: the wait runs out, polled or not.
    EXPECT_EQ(duplication->AcquireNextFrame(100, image.target, frame), DXGI_ERROR_WAIT_TIMEOUT);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, UnusualServer,
    testing::Values(ServerCase{"WithoutDamage", "640x480x24", {"-extension", "DAMAGE"}},
                    ServerCase{"WithoutDamageOrShm", "640x480x24", {"-extension", "DAMAGE", "-extension", "MIT-SHM"}},
                    ServerCase{"Depth16", "640x480x16", {}},
                    ServerCase{"Depth15", "640x480x15", {}},
                    ServerCase{"Depth8StaticColor", "640x480x8", {"-cc", "2"}},
                    ServerCase{"Depth8StaticGray", "640x480x8", {"-cc", "0"}},
                    ServerCase{"Depth16WithoutDamage", "640x480x16", {"-extension", "DAMAGE"}}),
    [](const testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

class ChangeableColours : public LiveDesktop {
protected:
    std::string ScreenSpec() const override { return "640x480x8"; }
    std::vector<std::string> ServerArguments() const override { return {"-cc", "3"}; }
};

TEST_F(ChangeableColours, ARootThatCannotBeReadIsSaidSo) {
    EXPECT_FALSE(host_->CanCapture());
    EXPECT_NE(host_->RootFormat().find("depth 8, PseudoColor"), std::string::npos) << host_->RootFormat();
    std::unique_ptr<IHostDuplication> duplication;
    EXPECT_EQ(host_->Outputs().OpenDuplication(0, host_->Outputs().LayoutGeneration(), duplication),
              DXGI_ERROR_UNSUPPORTED);
}

}  // namespace
}  // namespace x11test
