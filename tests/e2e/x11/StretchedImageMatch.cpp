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

bool SourceFits(const PixelImage& desktop, const Area& source) {
    return source.Width() > 0 && source.Height() > 0 && source.left >= 0 && source.top >= 0 &&
           uint32_t(source.right) <= desktop.width && uint32_t(source.bottom) <= desktop.height;
}

bool Ignored(const std::vector<Area>& ignored, const Span& columns, const Span& rows) {
    return std::any_of(ignored.begin(), ignored.end(), [&](const Area& area) { return Touches(columns, rows, area); });
}

// Where shown pixel `index` of `count` samples the source, as two taps and
// the weight of the second.
struct Taps {
    int32_t first = 0;
    int32_t second = 0;
    double weight = 0;
};

Taps LinearTaps(uint32_t index, uint32_t count, int32_t start, int32_t length) {
    const double position = (index + 0.5) * double(length) / count - 0.5;
    const double floor = std::floor(position);
    const auto clamp = [&](double at) { return start + std::clamp(int32_t(at), 0, length - 1); };
    return Taps{clamp(floor), clamp(floor + 1), position - floor};
}

}  // namespace

double StretchedPsnr(const PixelImage& desktop, const Area& source, const PixelImage& shown,
                     const std::vector<Area>& ignored) {
    if (!SourceFits(desktop, source) || shown.width == 0 || shown.height == 0) return 0;
    std::vector<Taps> columnTaps(shown.width);
    std::vector<Span> columns(shown.width);
    for (uint32_t x = 0; x < shown.width; ++x) {
        columnTaps[x] = LinearTaps(x, shown.width, source.left, source.Width());
        columns[x] = Neighbourhood(x, shown.width, source.left, source.Width());
    }
    double squares = 0;
    uint64_t samples = 0;
    for (uint32_t y = 0; y < shown.height; ++y) {
        const Taps rowTaps = LinearTaps(y, shown.height, source.top, source.Height());
        const Span rows = Neighbourhood(y, shown.height, source.top, source.Height());
        for (uint32_t x = 0; x < shown.width; ++x) {
            if (Ignored(ignored, columns[x], rows)) continue;
            const Taps& c = columnTaps[x];
            const uint32_t corners[4] = {desktop.At(c.first, rowTaps.first), desktop.At(c.second, rowTaps.first),
                                         desktop.At(c.first, rowTaps.second), desktop.At(c.second, rowTaps.second)};
            const uint32_t word = shown.At(x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                const double top = Channel(corners[0], shift) * (1 - c.weight) + Channel(corners[1], shift) * c.weight;
                const double bottom =
                    Channel(corners[2], shift) * (1 - c.weight) + Channel(corners[3], shift) * c.weight;
                const double expected = top * (1 - rowTaps.weight) + bottom * rowTaps.weight;
                const double difference = Channel(word, shift) - expected;
                squares += difference * difference;
                ++samples;
            }
        }
    }
    if (samples == 0) return 0;
    const double meanSquare = squares / double(samples);
    if (meanSquare == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

StretchMatch MatchStretched(const PixelImage& desktop, const Area& source, const PixelImage& shown,
                            const std::vector<Area>& ignored, bool stopAtFirst) {
    StretchMatch result;
    if (!SourceFits(desktop, source)) {
        result.firstMismatch = "source area outside the desktop";
        return result;
    }
    std::vector<Span> columns(shown.width);
    for (uint32_t x = 0; x < shown.width; ++x) columns[x] = Neighbourhood(x, shown.width, source.left, source.Width());
    for (uint32_t y = 0; y < shown.height; ++y) {
        const Span rows = Neighbourhood(y, shown.height, source.top, source.Height());
        for (uint32_t x = 0; x < shown.width; ++x) {
            const Span& span = columns[x];
            if (Ignored(ignored, span, rows)) continue;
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
