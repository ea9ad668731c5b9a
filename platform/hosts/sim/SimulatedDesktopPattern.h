// The content painted on the simulated desktop: a pseudo-random opaque
// colour per pixel, so that a pixel that lands in the wrong place shows.
#pragma once

#include <cstdint>

namespace platform::sim {

inline uint32_t PatternPixel(uint32_t seed, int32_t x, int32_t y) {
    uint32_t h = seed * 0x9E3779B9u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h | 0xFF000000u;
}

}  // namespace platform::sim
