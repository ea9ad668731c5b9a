// The pure arithmetic of frame compositing: where a move's rectangles lie
// and the vertices of a dirty rectangle, for every rotation.
#include <gtest/gtest.h>

#include <string>

#include "AssertionFailure.h"
#include "Displaymanager.h"
#include "RectText.h"

using duplication_tests::RectText;

namespace {

DXGI_OUTPUT_DESC OutputWith(RECT desktop, UINT rotation) {
    DXGI_OUTPUT_DESC desc{};
    desc.DesktopCoordinates = desktop;
    desc.Rotation = DXGI_MODE_ROTATION(rotation);
    return desc;
}

TEST(ComputeMoveRects, EveryRotationTurnsBothRectanglesTheSameWay) {
    const DXGI_OUTDUPL_MOVE_RECT move{POINT{10, 20}, RECT{110, 220, 160, 300}};
    struct Case {
        UINT rotation;
        RECT source;
        RECT dest;
    } cases[] = {
        {DXGI_MODE_ROTATION_UNSPECIFIED, {10, 20, 60, 100}, {110, 220, 160, 300}},
        {DXGI_MODE_ROTATION_IDENTITY, {10, 20, 60, 100}, {110, 220, 160, 300}},
        {DXGI_MODE_ROTATION_ROTATE90, {500, 10, 580, 60}, {300, 110, 380, 160}},
        {DXGI_MODE_ROTATION_ROTATE180, {940, 500, 990, 580}, {840, 300, 890, 380}},
        {DXGI_MODE_ROTATION_ROTATE270, {20, 940, 100, 990}, {220, 840, 300, 890}},
        {5, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RECT source{-1, -1, -1, -1};
        RECT dest{-1, -1, -1, -1};
        TDisplayManager::ComputeMoveRects(OutputWith(RECT{0, 0, 1000, 600}, c.rotation), move, 1000, 600, source,
                                          dest);
        EXPECT_EQ(RectText(source), RectText(c.source)) << "rotation " << c.rotation;
        EXPECT_EQ(RectText(dest), RectText(c.dest)) << "rotation " << c.rotation;
    }
}

struct Vertex {
    float x, y, u, v;
};

TEST(BuildDirtyVertices, QuadsLandOnTheOutputsPlaceForEveryRotation) {
    // Shared surface 2048 x 1024 whose left edge is desktop x -1024; frames 1024 x 512.
    D3D11_TEXTURE2D_DESC shared{};
    shared.Width = 2048;
    shared.Height = 1024;
    D3D11_TEXTURE2D_DESC frame{};
    frame.Width = 1024;
    frame.Height = 512;
    const RECT dirty{256, 128, 512, 384};
    const RECT landscape{0, 0, 1024, 512};
    const RECT portrait{0, 0, 512, 1024};
    struct Case {
        const char* name;
        RECT desktop;
        UINT rotation;
        Vertex v0, v1, v2, v5;
    } cases[] = {
        {"identity", landscape, DXGI_MODE_ROTATION_IDENTITY,
         {0.25f, 0.25f, 0.25f, 0.75f}, {0.25f, 0.75f, 0.25f, 0.25f},
         {0.5f, 0.25f, 0.5f, 0.75f}, {0.5f, 0.75f, 0.5f, 0.25f}},
        {"unspecified", landscape, DXGI_MODE_ROTATION_UNSPECIFIED,
         {0.25f, 0.25f, 0.25f, 0.75f}, {0.25f, 0.75f, 0.25f, 0.25f},
         {0.5f, 0.25f, 0.5f, 0.75f}, {0.5f, 0.75f, 0.5f, 0.25f}},
        {"rotate 180", landscape, DXGI_MODE_ROTATION_ROTATE180,
         {0.5f, 0.25f, 0.5f, 0.25f}, {0.5f, 0.75f, 0.5f, 0.75f},
         {0.75f, 0.25f, 0.25f, 0.25f}, {0.75f, 0.75f, 0.25f, 0.75f}},
        {"rotate 90", portrait, DXGI_MODE_ROTATION_ROTATE90,
         {0.125f, 0.0f, 0.5f, 0.75f}, {0.125f, 0.5f, 0.25f, 0.75f},
         {0.375f, 0.0f, 0.5f, 0.25f}, {0.375f, 0.5f, 0.25f, 0.25f}},
        {"rotate 270", portrait, DXGI_MODE_ROTATION_ROTATE270,
         {0.125f, -0.5f, 0.25f, 0.25f}, {0.125f, 0.0f, 0.5f, 0.25f},
         {0.375f, -0.5f, 0.25f, 0.75f}, {0.375f, 0.0f, 0.5f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQUAD_VERTEX v[6];
        TDisplayManager::BuildDirtyVertices(v, dirty, -1024, 0, OutputWith(c.desktop, c.rotation), shared, frame);
        const Vertex* expected[6] = {&c.v0, &c.v1, &c.v2, &c.v2, &c.v1, &c.v5};  // V3 = V2, V4 = V1
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(v[i].Pos.X, expected[i]->x) << "V" << i;
            EXPECT_EQ(v[i].Pos.Y, expected[i]->y) << "V" << i;
            EXPECT_EQ(v[i].Pos.Z, 0.0f) << "V" << i;
            EXPECT_EQ(v[i].Tex.X, expected[i]->u) << "V" << i;
            EXPECT_EQ(v[i].Tex.Y, expected[i]->v) << "V" << i;
        }
    }
}

TEST(BuildDirtyVertices, OddSharedWidthDropsTheHalfPixel) {
    D3D11_TEXTURE2D_DESC shared{};
    shared.Width = 3841;
    shared.Height = 100;
    D3D11_TEXTURE2D_DESC frame = shared;
    TQUAD_VERTEX v[6];
    TDisplayManager::BuildDirtyVertices(v, RECT{3800, 0, 3841, 100}, 0, 0,
                                        OutputWith(RECT{0, 0, 3841, 100}, DXGI_MODE_ROTATION_IDENTITY), shared, frame);
    // CX = 1920: the right edge maps past 1.0 and is clipped by the rasterizer.
    EXPECT_EQ(v[2].Pos.X, float(1921.0 / 1920.0));
    EXPECT_EQ(v[1].Pos.X, float(1880.0 / 1920.0));
}

// Such a surface has no integer half: the quad still covers its one pixel.
TEST(BuildDirtyVertices, OnePixelWideOrHighSurfacesAreCoveredExactly) {
    struct Case {
        UINT width, height;
        RECT dirty;
        float left, top, right, bottom;  // clip space
    };
    const Case cases[] = {
        {1, 1, {0, 0, 1, 1}, -1, 1, 1, -1},
        {1, 1080, {0, 540, 1, 1080}, -1, 0, 1, -1},
        {1920, 1, {960, 0, 1920, 1}, 0, 1, 1, -1},
    };
    for (const Case& c : cases) {
        D3D11_TEXTURE2D_DESC shared{};
        shared.Width = c.width;
        shared.Height = c.height;
        TQUAD_VERTEX v[6];
        TDisplayManager::BuildDirtyVertices(
            v, c.dirty, 0, 0, OutputWith(RECT{0, 0, LONG(c.width), LONG(c.height)}, DXGI_MODE_ROTATION_IDENTITY),
            shared, shared);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(v[1].Pos.X, c.left) << what;
        EXPECT_EQ(v[1].Pos.Y, c.top) << what;
        EXPECT_EQ(v[2].Pos.X, c.right) << what;
        EXPECT_EQ(v[2].Pos.Y, c.bottom) << what;
    }
}

TEST(BuildDirtyVertices, UnknownRotationIsAnAssertionFailure) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = 64;
    desc.Height = 64;
    TQUAD_VERTEX v[6];
    for (TQUAD_VERTEX& vertex : v) vertex = TQUAD_VERTEX{Float3(7, 7, 7), Float2(7, 7)};
    try {
        TDisplayManager::BuildDirtyVertices(v, RECT{0, 0, 8, 8}, 0, 0, OutputWith(RECT{0, 0, 64, 64}, 5), desc,
                                            desc);
        FAIL() << "no assertion failure";
    } catch (const TAssertionFailure& failure) {
        EXPECT_STREQ(failure.what(), "Assertion failure");
        EXPECT_STREQ(failure.Source, "Common\\Displaymanager");
        EXPECT_EQ(failure.Line, 342);
    }
    for (const TQUAD_VERTEX& vertex : v) EXPECT_EQ(vertex.Pos.X, 7.0f) << "no vertex is written";
}

}  // namespace
