// Does a window show a part of the desktop stretched over it? Each shown
// pixel must lie, channel by channel, within the range of the desktop pixels
// around the place it maps to: whatever a linear filter blends there, give or
// take rounding. Solid areas so have to match exactly, edges only roughly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace x11e2e {

// 0x00RRGGBB words, row after row (the top byte is ignored).
struct PixelImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x] & 0x00FFFFFFu; }
};

struct Area {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

struct StretchMatch {
    uint64_t compared = 0;    // shown pixels checked
    uint64_t mismatched = 0;  // ... and out of range
    std::string firstMismatch;  // where and what, for the failure message
    bool Matches() const { return compared > 0 && mismatched == 0; }
};

// `source` is the part of `desktop` that `shown` should be; shown pixels whose
// neighbourhood touches one of `ignored` (desktop coordinates) are skipped.
// With `stopAtFirst` it returns at the first mismatch, for cheap polling.
StretchMatch MatchStretched(const PixelImage& desktop, const Area& source, const PixelImage& shown,
                            const std::vector<Area>& ignored, bool stopAtFirst);

// The peak signal-to-noise ratio in dB of `shown` against `source` of
// `desktop` stretched to its size with a linear filter sampling at pixel
// centres, as the viewer does; the same shown pixels as above are skipped.
// Infinite when they agree; 0 when the areas do not fit.
double StretchedPsnr(const PixelImage& desktop, const Area& source, const PixelImage& shown,
                     const std::vector<Area>& ignored);

}  // namespace x11e2e
