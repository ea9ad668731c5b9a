// Seeded random comparison of the fast paths with the reference path on the
// draws this system makes: dirty rectangles in every rotation, the stretched
// full-window quad, and the blended pointer quad. 1:1 copies must match
// exactly, scaled filtering within 1 per channel. Half the cases read a
// texture that does not store alpha (garbage in its fourth bytes); both paths
// must then draw what they draw from the same texture made opaque. A failure
// names its seed; SKYRIFT_RASTER_SEED=<seed> replays that one case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>

#include "RasterFixture.h"
#include "RotatedDirtyRect.h"

namespace raster_test {
namespace {

struct Scenario {
    std::string name;
    Image texture{1, 1};
    Image background{1, 1};
    Mesh mesh;
    Viewport viewport;
    OutputMergerState outputMerger;
    uint32_t tolerance = 0;
    bool expectFast = true;
    bool alphaNotStored = false;  // the texture is B8G8R8X8
};

// The texture as the draw reads it: its alpha bytes undefined (B8G8R8X8),
// or, for the expected picture, those bytes made 0xFF in a B8G8R8A8 copy.
struct TextureUnderTest {
    Image opaque{1, 1};
    TextureView view;

    TextureUnderTest(const Scenario& s, bool asOpaqueCopy) {
        view = s.texture.AsTexture();
        if (!s.alphaNotStored) return;
        if (!asOpaqueCopy) {
            view.layout = PixelLayout::B8G8R8X8;
            return;
        }
        opaque = s.texture;
        for (uint32_t y = 0; y < opaque.height; ++y) {
            for (uint32_t x = 0; x < opaque.width; ++x) opaque.At(x, y)[3] = 0xFF;
        }
        view = opaque.AsTexture();
    }
};

uint32_t Between(std::mt19937& rng, uint32_t lo, uint32_t hi) {
    return lo + static_cast<uint32_t>(rng() % (hi - lo + 1));
}

float Quotient(int32_t numerator, int32_t denominator) {
    return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
}

// Frame rectangle [l, r) x [t, b) of an output of `rotation` whose frame is
// fw x fh (ow x oh on the desktop), as a quad into the surface at (left, top).
void AddDirtyRect(Scenario& s, uint32_t rotation, int32_t fw, int32_t fh, int32_t ow, int32_t oh, int32_t left,
                  int32_t top, int32_t cx, int32_t cy, int32_t l, int32_t t, int32_t r, int32_t b) {
    const test_support::RotatedDirtyRect turned =
        test_support::RotateDirtyRect(static_cast<int>(rotation), l, t, r, b, ow, oh);
    const int32_t (&d)[4] = turned.destination;
    const int32_t (&tex)[4][2] = turned.texel;
    float uv[4][2];
    for (int i = 0; i < 4; ++i) {
        uv[i][0] = Quotient(tex[i][0], fw);
        uv[i][1] = Quotient(tex[i][1], fh);
    }
    const float xl = Quotient(d[0] + left - cx, cx), xr = Quotient(d[2] + left - cx, cx);
    const float yt = -Quotient(d[1] + top - cy, cy), yb = -Quotient(d[3] + top - cy, cy);
    s.mesh.AddQuad(xl, yt, xr, yb, uv);
}

// Dirty rectangles of one output drawn 1:1 into the shared surface, with
// the engine's vertex arithmetic for each rotation (1 identity, 2 = 90,
// 3 = 180, 4 = 270).
Scenario DirtyRects(std::mt19937& rng) {
    Scenario s;
    const uint32_t rotation = Between(rng, 1, 4);
    const bool turned = rotation == 2 || rotation == 4;
    const int32_t fw = static_cast<int32_t>(Between(rng, 8, 80));
    const int32_t fh = static_cast<int32_t>(Between(rng, 8, 80));
    const int32_t ow = turned ? fh : fw;  // the output in desktop orientation
    const int32_t oh = turned ? fw : fh;
    // Even surface sizes keep the mapping exactly 1:1; an odd size stretches
    // it by a hair (the engine halves the size with integer division).
    const bool odd = Between(rng, 0, 4) == 0;
    auto even = [](int32_t v) { return v + (v % 2); };
    const int32_t sw = even(ow + static_cast<int32_t>(Between(rng, 0, 40))) + (odd ? 1 : 0);
    const int32_t sh = even(oh + static_cast<int32_t>(Between(rng, 0, 40)));
    const int32_t left = static_cast<int32_t>(Between(rng, 0, static_cast<uint32_t>(sw - ow)));
    const int32_t top = static_cast<int32_t>(Between(rng, 0, static_cast<uint32_t>(sh - oh)));
    const int32_t cx = sw / 2;
    const int32_t cy = sh / 2;
    s.name = "dirty rects, rotation " + std::to_string(rotation) + ", frame " + std::to_string(fw) + "x" +
             std::to_string(fh) + ", surface " + std::to_string(sw) + "x" + std::to_string(sh);
    s.texture = Image(static_cast<uint32_t>(fw), static_cast<uint32_t>(fh), Between(rng, 0, 5));
    s.background = Image(static_cast<uint32_t>(sw), static_cast<uint32_t>(sh), Between(rng, 0, 5));
    s.viewport = FullViewport(static_cast<uint32_t>(sw), static_cast<uint32_t>(sh));
    s.tolerance = odd ? 1 : 0;
    // Slightly scaled copies are fast only unturned; the rest is the
    // reference path's (the comparison then checks the two agree trivially).
    s.expectFast = !odd || rotation == 1;
    const uint32_t count = Between(rng, 1, 6);
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t l = static_cast<int32_t>(Between(rng, 0, static_cast<uint32_t>(fw - 1)));
        const int32_t t = static_cast<int32_t>(Between(rng, 0, static_cast<uint32_t>(fh - 1)));
        const int32_t r = static_cast<int32_t>(Between(rng, static_cast<uint32_t>(l + 1), static_cast<uint32_t>(fw)));
        const int32_t b = static_cast<int32_t>(Between(rng, static_cast<uint32_t>(t + 1), static_cast<uint32_t>(fh)));
        AddDirtyRect(s, rotation, fw, fh, ow, oh, left, top, cx, cy, l, t, r, b);
    }
    return s;
}

// The shared surface stretched over the whole window.
Scenario Stretch(std::mt19937& rng) {
    Scenario s;
    const uint32_t sw = Between(rng, 2, 160), sh = Between(rng, 2, 120);
    const uint32_t tw = Between(rng, 1, 160), th = Between(rng, 1, 120);
    s.name = "stretch " + std::to_string(sw) + "x" + std::to_string(sh) + " into " + std::to_string(tw) + "x" +
             std::to_string(th);
    s.texture = Image(sw, sh, Between(rng, 0, 5));
    s.background = Image(tw, th, Between(rng, 0, 5));
    s.viewport = FullViewport(tw, th);
    s.mesh.AddFullQuad();
    s.tolerance = 1;
    return s;
}

// The pointer: a small texture with its own alpha, placed in surface pixels
// (partly off the surface at times), blended over the stretched image.
Scenario Pointer(std::mt19937& rng) {
    Scenario s;
    const int32_t dw = static_cast<int32_t>(Between(rng, 16, 160)), dh = static_cast<int32_t>(Between(rng, 16, 120));
    const bool scaled = Between(rng, 0, 1) == 1;
    const uint32_t tw = scaled ? Between(rng, 8, 160) : static_cast<uint32_t>(dw);
    const uint32_t th = scaled ? Between(rng, 8, 120) : static_cast<uint32_t>(dh);
    const int32_t w = static_cast<int32_t>(Between(rng, 2, 40)), h = static_cast<int32_t>(Between(rng, 2, 40));
    const int32_t l = static_cast<int32_t>(Between(rng, 0, static_cast<uint32_t>(dw + 2 * w))) - w;
    const int32_t t = static_cast<int32_t>(Between(rng, 0, static_cast<uint32_t>(dh + 2 * h))) - h;
    const int32_t cx = dw / 2, cy = dh / 2;
    s.name = "pointer " + std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(l) + "," +
             std::to_string(t) + " on " + std::to_string(dw) + "x" + std::to_string(dh) + " in " +
             std::to_string(tw) + "x" + std::to_string(th);
    s.texture = Image(static_cast<uint32_t>(w), static_cast<uint32_t>(h), Between(rng, 0, 5));
    s.background = Image(tw, th, Between(rng, 0, 5));
    s.viewport = FullViewport(tw, th);
    s.outputMerger = SourceOverBlend();
    const float tex[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    s.mesh.AddQuad(Quotient(l - cx, cx), -Quotient(t - cy, cy), Quotient(l + w - cx, cx), -Quotient(t + h - cy, cy),
                   tex);
    // An odd surface size breaks the exact 1:1 mapping, as in the engine.
    const bool exact = !scaled && dw % 2 == 0 && dh % 2 == 0;
    s.tolerance = exact ? 0 : 1;
    return s;
}

Scenario MakeScenario(uint32_t seed) {
    std::mt19937 rng(seed);
    Scenario s;
    switch (seed % 3) {
    case 0: s = DirtyRects(rng); break;
    case 1: s = Stretch(rng); break;
    default: s = Pointer(rng); break;
    }
    s.texture.FillRandom(rng);
    s.background.FillRandom(rng);
    s.alphaNotStored = seed / 3 % 2 == 1;
    // Blended and scaled (some pointers), such a texture takes the general
    // path.
    if (s.alphaNotStored && seed % 3 == 2) s.expectFast = false;
    return s;
}

struct Outcome {
    Image image{1, 1};
    DrawReport report;
};

Outcome DrawScenario(Scenario& s, PathChoice choice, bool asOpaqueCopy = false) {
    Outcome out;
    out.image = s.background;
    const TextureUnderTest texture(s, asOpaqueCopy);
    SingleSampleStage stage;
    stage.texture = texture.view;
    stage.sampler.filter = Filter::MinMagMipLinear;
    stage.sampler.addressU = AddressMode::Clamp;
    stage.sampler.addressV = AddressMode::Clamp;
    DrawCall call;
    call.vertices = s.mesh.Stream();
    call.viewport = s.viewport;
    call.target = out.image.AsTarget();
    call.outputMerger = s.outputMerger;
    call.pixel.singleSample = &stage;
    Rasterizer rasterizer;
    rasterizer.SetPathChoice(choice);
    out.report = rasterizer.Draw(call);
    return out;
}

// Compares; returns false (after reporting) on the first difference beyond
// the tolerance.
bool Compare(const Scenario& s, const Outcome& fast, const Outcome& reference, uint32_t seed) {
    for (uint32_t y = 0; y < fast.image.height; ++y) {
        for (uint32_t x = 0; x < fast.image.width; ++x) {
            const uint8_t* a = fast.image.At(x, y);
            const uint8_t* b = reference.image.At(x, y);
            for (uint32_t c = 0; c < 4; ++c) {
                const int diff = std::abs(int{a[c]} - int{b[c]});
                if (static_cast<uint32_t>(diff) > s.tolerance) {
                    ADD_FAILURE() << "seed " << seed << " (" << s.name << "): pixel (" << x << ", " << y
                                  << ") byte " << c << " fast " << int{a[c]} << " reference " << int{b[c]}
                                  << ", tolerance " << s.tolerance;
                    return false;
                }
            }
        }
    }
    return true;
}

TEST(FastPathDifferential, MatchesTheReferencePath) {
    uint32_t first = 1;
    uint32_t count = 600;
    if (const char* replay = std::getenv("SKYRIFT_RASTER_SEED")) {
        first = static_cast<uint32_t>(std::strtoul(replay, nullptr, 10));
        count = 1;
    }
    uint32_t fastQuads = 0;
    uint32_t exactCases = 0;
    for (uint32_t seed = first; seed < first + count; ++seed) {
        Scenario s = MakeScenario(seed);
        const Outcome fast = DrawScenario(s, PathChoice::Automatic);
        const Outcome reference = DrawScenario(s, PathChoice::GeneralOnly, true);
        ASSERT_EQ(reference.report.fastQuads, 0u);
        if (!Compare(s, fast, reference, seed)) {
            return;
        }
        if (s.alphaNotStored && !Compare(s, DrawScenario(s, PathChoice::GeneralOnly), reference, seed)) {
            return;
        }
        fastQuads += fast.report.fastQuads;
        exactCases += s.tolerance == 0 ? 1 : 0;
        // Whole draws of the engine's quads must not fall back: the fast
        // path has to be taken, or this comparison proves nothing.
        if (s.expectFast) {
            ASSERT_EQ(fast.report.generalTriangles, 0u) << "seed " << seed << " (" << s.name << ") fell back";
        }
    }
    if (count > 1) {
        EXPECT_GT(exactCases, count / 4);
        EXPECT_GT(fastQuads, count);
    }
}

}  // namespace
// Whole frames large enough for the streaming copies (1 MiB and more), in
// every rotation, with the surface's rows and the output's place aligned for
// streaming stores and not, from textures with and without stored alpha.
TEST(FastPathDifferential, LargeFramesMatchTheReferencePath) {
    std::mt19937 rng(15);
    for (uint32_t rotation = 1; rotation <= 4; ++rotation) {
        for (const auto& [aligned, alphaNotStored] :
             {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}, std::pair{false, true}}) {
            const bool turned = rotation == 2 || rotation == 4;
            const int32_t fw = turned ? 480 : 640, fh = turned ? 640 : 480;
            const int32_t ow = 640, oh = 480;
            const int32_t sw = ow + 8, sh = oh + 4;  // a multiple of four pixels wide
            const int32_t left = aligned ? 4 : 3, top = 2;
            Scenario s;
            s.name = "whole frame, rotation " + std::to_string(rotation) + (aligned ? ", aligned" : ", unaligned") +
                     (alphaNotStored ? ", alpha not stored" : "");
            s.alphaNotStored = alphaNotStored;
            s.texture = Image(static_cast<uint32_t>(fw), static_cast<uint32_t>(fh), 0);
            s.background = Image(static_cast<uint32_t>(sw), static_cast<uint32_t>(sh), aligned ? 0 : 1);
            s.viewport = FullViewport(static_cast<uint32_t>(sw), static_cast<uint32_t>(sh));
            AddDirtyRect(s, rotation, fw, fh, ow, oh, left, top, sw / 2, sh / 2, 0, 0, fw, fh);
            s.texture.FillRandom(rng);
            s.background.FillRandom(rng);
            const Outcome fast = DrawScenario(s, PathChoice::Automatic);
            const Outcome reference = DrawScenario(s, PathChoice::GeneralOnly, true);
            ASSERT_EQ(fast.report.generalTriangles, 0u) << s.name << " fell back";
            EXPECT_TRUE(Compare(s, fast, reference, rotation));
        }
    }
}

// Downscales by whole factors, which the stretch draws by plain averages
// when a factor is even, next to odd and mixed ones, at row lengths around
// the vector widths; the surfaces have no padding, so a read past a row's
// last texel shows under the sanitizer.
TEST(FastPathDifferential, WholeFactorStretchesMatchTheReferencePath) {
    std::mt19937 rng(17);
    const uint32_t factors[][2] = {{2, 2}, {4, 4}, {12, 4}, {2, 1}, {1, 2}, {3, 3}, {2, 3}, {6, 2}};
    for (const auto& factor : factors) {
        for (const uint32_t tw : {2u, 7u, 8u, 9u, 33u, 40u}) {
            const uint32_t th = 5;
            Scenario s;
            s.name = "stretch by " + std::to_string(factor[0]) + " x " + std::to_string(factor[1]) + " into " +
                     std::to_string(tw) + "x" + std::to_string(th);
            s.texture = Image(tw * factor[0], th * factor[1], 0);
            s.background = Image(tw, th, 0);
            s.viewport = FullViewport(tw, th);
            s.mesh.AddFullQuad();
            s.tolerance = 1;
            s.texture.FillRandom(rng);
            s.background.FillRandom(rng);
            const Outcome fast = DrawScenario(s, PathChoice::Automatic);
            const Outcome reference = DrawScenario(s, PathChoice::GeneralOnly);
            ASSERT_EQ(fast.report.fastQuads, 1u) << s.name;
            EXPECT_TRUE(Compare(s, fast, reference, 0));
        }
    }
}

}  // namespace raster_test
