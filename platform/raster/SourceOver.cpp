#include "raster/SourceOver.h"

namespace platform::raster {
namespace {

// round(n / 255) for n in [0, 255 * 255]. n / 255 is never exactly halfway
// (255 is odd), so the float path's rounding cannot fall the other way.
inline uint32_t DivideBy255Rounded(uint32_t n) {
    const uint32_t t = n + 128;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

void BlendSourceOverSpan(uint8_t* dst, const uint8_t* src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, dst += 4, src += 4) {
        const uint32_t a = src[3];
        const uint32_t inverse = 255 - a;
        for (uint32_t c = 0; c < 3; ++c) {
            dst[c] = static_cast<uint8_t>(DivideBy255Rounded(src[c] * a + dst[c] * inverse));
        }
        dst[3] = static_cast<uint8_t>(a);
    }
}

}  // namespace platform::raster
