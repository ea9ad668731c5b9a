// Rasterization rules of the reference path: coverage, the top-left rule,
// culling, clipping, the viewport, interpolation and input checking.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "RasterFixture.h"

namespace raster_test {
namespace {

constexpr uint32_t kOneHit = 1;  // additive draws of 1/255 red count coverage

Float4 HitColour() { return Float4{{1.0f / 255.0f, 0.0f, 0.0f, 0.0f}}; }

// Screen-space triangles (pixels, y down) turned into clip space for a
// full-target viewport, made clockwise on screen so they are front faces.
struct ScreenMesh {
    uint32_t width;
    uint32_t height;
    Mesh mesh;

    void AddTriangle(double ax, double ay, double bx, double by, double cx, double cy) {
        if ((bx - ax) * (cy - ay) - (cx - ax) * (by - ay) < 0) {
            std::swap(bx, cx);
            std::swap(by, cy);
        }
        AddPoint(ax, ay);
        AddPoint(bx, by);
        AddPoint(cx, cy);
    }
    void AddPoint(double x, double y) {
        mesh.Add(static_cast<float>(2.0 * x / width - 1.0), static_cast<float>(1.0 - 2.0 * y / height));
    }
};

// Draws `mesh` additively with the general path and returns the target.
Image CountCoverage(const Mesh& mesh, uint32_t width, uint32_t height, Viewport viewport) {
    Image target(width, height);
    ConstantShader shader(HitColour());
    DrawCall call;
    call.vertices = mesh.Stream();
    call.viewport = viewport;
    call.target = target.AsTarget();
    call.outputMerger = AdditiveBlend();
    call.pixel.shader = &shader;
    Rasterizer rasterizer;
    EXPECT_EQ(rasterizer.Draw(call).status, DrawStatus::Drawn);
    return target;
}

void ExpectEveryPixelHitOnce(const Image& counts, const std::string& what) {
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < counts.height; ++y) {
        for (uint32_t x = 0; x < counts.width; ++x) {
            const uint32_t hits = Channel(counts.Pixel(x, y), 2);
            if (hits != kOneHit && wrong++ < 5) {
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") covered " << hits << " times";
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << what;
}

TEST(RasterRules, SharedEdgesOfAMeshAreDrawnOnce) {
    // A jittered grid whose vertices often sit exactly on pixel centres and
    // pixel edges, split along random diagonals, plus a fan around a centre:
    // every pixel of the target must be covered exactly once.
    constexpr uint32_t kSize = 48;
    constexpr uint32_t kCells = 6;
    const uint32_t seed = 1234;
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScreenMesh screen{kSize, kSize, {}};
    double gx[kCells + 1][kCells + 1];
    double gy[kCells + 1][kCells + 1];
    const double cell = static_cast<double>(kSize) / kCells;
    for (uint32_t j = 0; j <= kCells; ++j) {
        for (uint32_t i = 0; i <= kCells; ++i) {
            const bool inner = i > 0 && i < kCells && j > 0 && j < kCells;
            // Half-pixel steps land on centres and edges alike.
            const double jx = inner ? static_cast<double>(rng() % 5) * 0.5 - 1.0 : 0.0;
            const double jy = inner ? static_cast<double>(rng() % 5) * 0.5 - 1.0 : 0.0;
            gx[j][i] = i * cell + jx;
            gy[j][i] = j * cell + jy;
        }
    }
    for (uint32_t j = 0; j < kCells; ++j) {
        for (uint32_t i = 0; i < kCells; ++i) {
            if (i == 2 && j == 2) {
                continue;  // the fan below fills this cell
            }
            const double* a[2] = {&gx[j][i], &gy[j][i]};
            const double* b[2] = {&gx[j][i + 1], &gy[j][i + 1]};
            const double* c[2] = {&gx[j + 1][i + 1], &gy[j + 1][i + 1]};
            const double* d[2] = {&gx[j + 1][i], &gy[j + 1][i]};
            if (rng() % 2 == 0) {
                screen.AddTriangle(*a[0], *a[1], *b[0], *b[1], *c[0], *c[1]);
                screen.AddTriangle(*a[0], *a[1], *c[0], *c[1], *d[0], *d[1]);
            } else {
                screen.AddTriangle(*a[0], *a[1], *b[0], *b[1], *d[0], *d[1]);
                screen.AddTriangle(*b[0], *b[1], *c[0], *c[1], *d[0], *d[1]);
            }
        }
    }
    const double corner[4][2] = {{gx[2][2], gy[2][2]}, {gx[2][3], gy[2][3]}, {gx[3][3], gy[3][3]},
                                 {gx[3][2], gy[3][2]}};
    const double centreX = std::floor((corner[0][0] + corner[2][0]) / 2) + 0.5;
    const double centreY = std::floor((corner[0][1] + corner[2][1]) / 2) + 0.5;
    for (int k = 0; k < 4; ++k) {
        const double* p = corner[k];
        const double* q = corner[(k + 1) % 4];
        screen.AddTriangle(centreX, centreY, p[0], p[1], q[0], q[1]);
    }
    ExpectEveryPixelHitOnce(CountCoverage(screen.mesh, kSize, kSize, FullViewport(kSize, kSize)), "mesh");
}

TEST(RasterRules, QuadCoversExactlyThePixelsWhoseCentresItContains) {
    // Rectangles in pixels (left, top, right, bottom); a centre on the left or
    // top edge is inside, on the right or bottom edge outside.
    struct Case {
        const char* name;
        double l, t, r, b;
    };
    const Case cases[] = {
        {"integer edges", 2, 3, 9, 7},
        {"edges through centres", 2.5, 3.5, 9.5, 7.5},
        {"edges just before centres", 2.49, 3.49, 9.49, 7.49},
        {"edges just after centres", 2.51, 3.51, 9.51, 7.51},
        {"thin sliver between centres", 4.1, 1.0, 4.4, 12.0},
        {"one pixel", 5.5, 5.5, 6.5, 6.5},
        {"off the left and top", -3.0, -2.25, 3.25, 4.75},
        {"past the right and bottom", 12.0, 9.0, 40.0, 30.0},
    };
    constexpr uint32_t kW = 16, kH = 12;
    for (const Case& c : cases) {
        ScreenMesh screen{kW, kH, {}};
        // The engine's vertex order: bottom-left, top-left, bottom-right, ...
        screen.AddPoint(c.l, c.b);
        screen.AddPoint(c.l, c.t);
        screen.AddPoint(c.r, c.b);
        screen.AddPoint(c.r, c.b);
        screen.AddPoint(c.l, c.t);
        screen.AddPoint(c.r, c.t);
        const Image counts = CountCoverage(screen.mesh, kW, kH, FullViewport(kW, kH));
        for (uint32_t y = 0; y < kH; ++y) {
            for (uint32_t x = 0; x < kW; ++x) {
                const bool inside = x + 0.5 >= c.l && x + 0.5 < c.r && y + 0.5 >= c.t && y + 0.5 < c.b;
                ASSERT_EQ(Channel(counts.Pixel(x, y), 2), inside ? kOneHit : 0u)
                    << c.name << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(RasterRules, BackFacesAreCulled) {
    constexpr uint32_t kSize = 8;
    Mesh front;
    front.AddFullQuad();
    Mesh back;
    for (uint32_t t = 0; t < 2; ++t) {  // the same triangles, two vertices swapped
        back.registers.insert(back.registers.end(), front.registers.begin() + 6 * t,
                              front.registers.begin() + 6 * t + 2);
        back.registers.insert(back.registers.end(), front.registers.begin() + 6 * t + 4,
                              front.registers.begin() + 6 * t + 6);
        back.registers.insert(back.registers.end(), front.registers.begin() + 6 * t + 2,
                              front.registers.begin() + 6 * t + 4);
    }
    ExpectEveryPixelHitOnce(CountCoverage(front, kSize, kSize, FullViewport(kSize, kSize)), "front");
    const Image culled = CountCoverage(back, kSize, kSize, FullViewport(kSize, kSize));
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            ASSERT_EQ(culled.Pixel(x, y), 0u) << "back face drew (" << x << ", " << y << ")";
        }
    }
}

TEST(RasterRules, TrianglesBeyondTheGuardBandAreClippedNotLost) {
    // One huge triangle, far outside the guard band on three sides, covers a
    // small viewport exactly once.
    constexpr uint32_t kSize = 20;
    ScreenMesh screen{kSize, kSize, {}};
    screen.AddTriangle(-1.0e6, -1.0e6, 3.0e6, -1.0e6, -1.0e6, 3.0e6);
    ExpectEveryPixelHitOnce(CountCoverage(screen.mesh, kSize, kSize, FullViewport(kSize, kSize)), "huge");
}

TEST(RasterRules, DepthAndEyePlaneClipping) {
    constexpr uint32_t kW = 16, kH = 4;
    struct Case {
        const char* name;
        float zLeft, zRight, w;
        uint32_t firstDrawn, endDrawn;  // expected covered columns [first, end)
    };
    // z runs linearly from the left to the right edge of a full quad; w is
    // the same at every vertex (negative: the whole quad behind the eye).
    const Case cases[] = {
        {"inside", 0.0f, 1.0f, 1.0f, 0, kW},
        {"near plane cuts the left half", -1.0f, 1.0f, 1.0f, kW / 2, kW},
        {"far plane cuts the right half", 0.0f, 2.0f, 1.0f, 0, kW / 2},
        {"behind the eye", 0.0f, -1.0f, -1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const float w = c.w;
        // Clip-space corners (x * w, y * w, z, w) so x / w and y / w stay the full quad.
        auto add = [&](float x, float y, float z) { mesh.Add(x * w, y * w, 0, 0, z, w); };
        add(-1, -1, c.zLeft);
        add(-1, 1, c.zLeft);
        add(1, -1, c.zRight);
        add(1, -1, c.zRight);
        add(-1, 1, c.zLeft);
        add(1, 1, c.zRight);
        const Image counts = CountCoverage(mesh, kW, kH, FullViewport(kW, kH));
        for (uint32_t y = 0; y < kH; ++y) {
            for (uint32_t x = 0; x < kW; ++x) {
                const bool drawn = x >= c.firstDrawn && x < c.endDrawn;
                ASSERT_EQ(Channel(counts.Pixel(x, y), 2), drawn ? kOneHit : 0u)
                    << c.name << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(RasterRules, ViewportPlacesAndLimitsTheDraw) {
    constexpr uint32_t kW = 32, kH = 16;
    Mesh mesh;
    mesh.AddFullQuad();
    const Viewport viewport{8.0f, 4.0f, 16.0f, 8.0f, 0.0f, 1.0f};
    const Image counts = CountCoverage(mesh, kW, kH, viewport);
    for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 4 && y < 12;
            ASSERT_EQ(Channel(counts.Pixel(x, y), 2), inside ? kOneHit : 0u) << "(" << x << ", " << y << ")";
        }
    }
    // A viewport larger than the target is cut to the target.
    const Image big = CountCoverage(mesh, kW, kH, Viewport{-10.0f, -10.0f, 100.0f, 100.0f, 0.0f, 1.0f});
    ExpectEveryPixelHitOnce(big, "viewport beyond the target");
}

// Records what the pixel stage receives at one pixel.
class RecordingShader final : public IPixelShaderStage {
public:
    RecordingShader(float x, float y) : x_(x), y_(y) {}
    bool ShadePixel(const Float4* inputs, Float4& target) override {
        if (inputs[0][0] == x_ && inputs[0][1] == y_) {
            position = inputs[0];
            coordinate = inputs[1];
            ++calls;
        }
        target = Float4{};
        return true;
    }
    Float4 position;
    Float4 coordinate;
    int calls = 0;

private:
    float x_;
    float y_;
};

TEST(RasterRules, AttributesArePerspectiveCorrectAndPositionIsThePixelCentre) {
    constexpr uint32_t kW = 64, kH = 8;
    Image target(kW, kH);
    // A full quad whose right edge has w = 3: same screen square, but u grows
    // non-linearly across it. At screen fraction s, u = (s / 3) / ((1 - s) + s / 3).
    Mesh mesh;
    auto add = [&](float x, float y, float u, float w) { mesh.Add(x * w, y * w, u, 0.5f, 0.25f * w, w); };
    add(-1, -1, 0, 1);
    add(-1, 1, 0, 1);
    add(1, -1, 1, 3);
    add(1, -1, 1, 3);
    add(-1, 1, 0, 1);
    add(1, 1, 1, 3);
    for (uint32_t column : {0u, 21u, 32u, 63u}) {
        RecordingShader shader(column + 0.5f, 2.5f);
        DrawCall call;
        call.vertices = mesh.Stream();
        call.viewport = FullViewport(kW, kH);
        call.target = target.AsTarget();
        call.pixel.shader = &shader;
        Rasterizer rasterizer;
        rasterizer.Draw(call);
        ASSERT_EQ(shader.calls, 1) << "column " << column;
        const double s = (column + 0.5) / kW;
        const double expectedU = (s / 3.0) / ((1.0 - s) + s / 3.0);
        EXPECT_NEAR(shader.coordinate[0], expectedU, 1e-5) << "column " << column;
        EXPECT_NEAR(shader.coordinate[1], 0.5, 1e-6) << "column " << column;
        EXPECT_NEAR(shader.position[2], 0.25, 1e-6) << "depth, column " << column;
        const double expectedW = 1.0 / ((1.0 - s) + s / 3.0);
        EXPECT_NEAR(shader.position[3], expectedW, 1e-5) << "w, column " << column;
    }
}

TEST(RasterRules, NonFinitePositionsDrawNothing) {
    constexpr uint32_t kSize = 8;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        Mesh mesh;
        mesh.AddFullQuad();
        mesh.registers[0][0] = bad;   // triangle 1
        mesh.registers[10][3] = bad;  // triangle 2 (its w)
        const Image counts = CountCoverage(mesh, kSize, kSize, FullViewport(kSize, kSize));
        for (uint32_t y = 0; y < kSize; ++y) {
            for (uint32_t x = 0; x < kSize; ++x) {
                ASSERT_EQ(counts.Pixel(x, y), 0u) << bad;
            }
        }
    }
}

TEST(RasterRules, InconsistentDrawsAreRejectedWithoutTouchingTheTarget) {
    Image target(4, 4);
    target.Fill(0x11223344u);
    Image texture(2, 2);
    Mesh mesh;
    mesh.AddFullQuad();
    ConstantShader shader(HitColour());
    SingleSampleStage sample;
    sample.texture = texture.AsTexture();

    auto valid = [&] {
        DrawCall call;
        call.vertices = mesh.Stream();
        call.viewport = FullViewport(4, 4);
        call.target = target.AsTarget();
        call.pixel.singleSample = &sample;
        return call;
    };
    struct Case {
        const char* name;
        void (*spoil)(DrawCall&, IPixelShaderStage*);
    };
    static SingleSampleStage badCoord;
    badCoord.coordRegister = 2;
    static SingleSampleStage badSwizzle;
    badSwizzle.resultSwizzle[3] = 4;
    static SingleSampleStage badComponent;
    badComponent.vComponent = 4;
    static SingleSampleStage badPitch;
    static const uint8_t texel[16] = {};
    badPitch.texture = TextureView{texel, 4, 2, 2, PixelLayout::B8G8R8A8};
    const Case cases[] = {
        {"no target storage", [](DrawCall& c, IPixelShaderStage*) { c.target.data = nullptr; }},
        {"target pitch below width", [](DrawCall& c, IPixelShaderStage*) { c.target.rowPitch = 12; }},
        {"no registers per vertex", [](DrawCall& c, IPixelShaderStage*) { c.vertices.registersPerVertex = 0; }},
        {"too many registers", [](DrawCall& c, IPixelShaderStage*) { c.vertices.registersPerVertex = kMaxRegisters + 1; }},
        {"position register outside", [](DrawCall& c, IPixelShaderStage*) { c.vertices.positionRegister = 2; }},
        {"no vertex data", [](DrawCall& c, IPixelShaderStage*) { c.vertices.registers = nullptr; }},
        {"no pixel stage", [](DrawCall& c, IPixelShaderStage*) { c.pixel.singleSample = nullptr; }},
        {"two pixel stages", [](DrawCall& c, IPixelShaderStage* s) { c.pixel.shader = s; }},
        {"coordinate register outside", [](DrawCall& c, IPixelShaderStage*) { c.pixel.singleSample = &badCoord; }},
        {"coordinate component outside", [](DrawCall& c, IPixelShaderStage*) { c.pixel.singleSample = &badComponent; }},
        {"result swizzle outside", [](DrawCall& c, IPixelShaderStage*) { c.pixel.singleSample = &badSwizzle; }},
        {"texture pitch below width", [](DrawCall& c, IPixelShaderStage*) { c.pixel.singleSample = &badPitch; }},
    };
    Rasterizer rasterizer;
    ASSERT_EQ(rasterizer.Draw(valid()).status, DrawStatus::Drawn);
    target.Fill(0x11223344u);
    for (const Case& c : cases) {
        DrawCall call = valid();
        c.spoil(call, &shader);
        EXPECT_EQ(rasterizer.Draw(call).status, DrawStatus::Rejected) << c.name;
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                ASSERT_EQ(target.Pixel(x, y), 0x11223344u) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace raster_test
