#include "StretchedImageMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace x11e2e {

namespace {

// Rounding in the blend and the colour conversions.
constexpr int kTolerance = 2;

struct Span {
    int32_t first = 0;
    int32_t last = 0;  // inclusive
};

// The desktop pixels a filter may read for shown pixel `index` of `count`:
// its footprint, widened by one pixel on each side for the linear taps.
Span Neighbourhood(uint32_t index, uint32_t count, int32_t start, int32_t length) {
    const double scale = double(length) / count;
    const double centre = start + (index + 0.5) * scale;
    const double reach = 0.5 * scale + 1.0;
    Span span{static_cast<int32_t>(std::floor(centre - reach)), static_cast<int32_t>(std::floor(centre + reach))};
    span.first = std::clamp(span.first, start, start + length - 1);
    span.last = std::clamp(span.last, start, start + length - 1);
    return span;
}

bool Touches(const Span& columns, const Span& rows, const Area& area) {
    return columns.first < area.right && columns.last >= area.left && rows.first < area.bottom &&
           rows.last >= area.top;
}

int Channel(uint32_t word, int shift) { return int((word >> shift) & 0xFF); }

std::string Hex(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", word & 0x00FFFFFFu);
    return text;
}

}  // namespace

StretchMatch MatchStretched(const PixelImage& desktop, const Area& source, const PixelImage& shown,
                            const std::vector<Area>& ignored, bool stopAtFirst) {
    StretchMatch result;
    if (source.Width() <= 0 || source.Height() <= 0 || source.left < 0 || source.top < 0 ||
        uint32_t(source.right) > desktop.width || uint32_t(source.bottom) > desktop.height) {
        result.firstMismatch = "source area outside the desktop";
        return result;
    }
    std::vector<Span> columns(shown.width);
    for (uint32_t x = 0; x < shown.width; ++x) columns[x] = Neighbourhood(x, shown.width, source.left, source.Width());
    for (uint32_t y = 0; y < shown.height; ++y) {
        const Span rows = Neighbourhood(y, shown.height, source.top, source.Height());
        for (uint32_t x = 0; x < shown.width; ++x) {
            const Span& span = columns[x];
            if (std::any_of(ignored.begin(), ignored.end(),
                            [&](const Area& area) { return Touches(span, rows, area); })) {
                continue;
            }
            int low[3] = {255, 255, 255};
            int high[3] = {0, 0, 0};
            for (int32_t v = rows.first; v <= rows.last; ++v) {
                for (int32_t u = span.first; u <= span.last; ++u) {
                    const uint32_t word = desktop.At(uint32_t(u), uint32_t(v));
                    for (int c = 0; c < 3; ++c) {
                        low[c] = std::min(low[c], Channel(word, c * 8));
                        high[c] = std::max(high[c], Channel(word, c * 8));
                    }
                }
            }
            ++result.compared;
            const uint32_t word = shown.At(x, y);
            bool inRange = true;
            for (int c = 0; c < 3; ++c) {
                const int value = Channel(word, c * 8);
                inRange = inRange && value >= low[c] - kTolerance && value <= high[c] + kTolerance;
            }
            if (inRange) continue;
            if (result.mismatched++ == 0) {
                std::ostringstream text;
                text << "shown (" << x << ", " << y << ") = " << Hex(word) << ", desktop (" << span.first << ".."
                     << span.last << ", " << rows.first << ".." << rows.last << ") ranges "
                     << Hex(uint32_t(low[2] << 16 | low[1] << 8 | low[0])) << ".."
                     << Hex(uint32_t(high[2] << 16 | high[1] << 8 | high[0]));
                result.firstMismatch = text.str();
            }
            if (stopAtFirst) return result;
        }
    }
    return result;
}

}  // namespace x11e2e
