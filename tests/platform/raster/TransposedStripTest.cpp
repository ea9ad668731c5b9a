// The transposing strips of each instruction set write every texel of every
// block to its target pixel, forwards and backwards, with the alpha fill
// ORed in, and nothing else: strips of 16 and 8 columns, texel rows at
// unaligned addresses, targets at odd byte offsets, one to three blocks,
// sentinels around every target row.
// A wrong lane, a row written in the other direction or a block too many
// each fail.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/TransposedStrip.h"

namespace {

using platform::raster::Avx2StripKernel;
using platform::raster::Sse2StripKernel;
using platform::raster::StripKernel;
using platform::raster::TransposedStrip;

uint32_t Word(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

TEST(TransposedStrip, EverySetWritesEachTexelToItsPixelOnly) {
    std::vector<std::pair<const char*, const StripKernel*>> sets{{"sse2", &Sse2StripKernel()}};
    if (Avx2StripKernel() != nullptr) sets.emplace_back("avx2", Avx2StripKernel());
    constexpr uint8_t kSentinel = 0x5A;
    std::mt19937 rng(11);
    for (const auto& [name, kernel] : sets) {
      for (const int32_t columns : {16, 8}) {
        for (const bool forward : {true, false}) {
            for (const uint32_t fill : {0u, 0xFF000000u}) {
                for (int32_t blocks = 1; blocks <= 3; ++blocks) {
                    const int32_t rows = blocks * kernel->blockRows;
                    // Texel row j of the strip: `rows` texels, 3 bytes past a 16-byte boundary.
                    const size_t texelPitch = size_t(rows) * 4 + 20;
                    std::vector<uint8_t> texels(texelPitch * size_t(columns) + 16);
                    for (uint8_t& byte : texels) byte = static_cast<uint8_t>(rng());
                    // Target: `rows` rows of the strip's columns, with sentinels
                    // left and right of each and 5 bytes of misalignment.
                    const ptrdiff_t pitch = ptrdiff_t(columns) * 4 + 24;
                    std::vector<uint8_t> target(size_t(pitch) * size_t(rows) + 32, kSentinel);
                    std::vector<uint8_t> expected = target;
                    const ptrdiff_t firstPixel = 5 + 8;
                    TransposedStrip strip{};
                    for (int32_t j = 0; j < columns; ++j) strip.rows[j] = texels.data() + 3 + j * texelPitch;
                    strip.out = target.data() + firstPixel + (forward ? 0 : (rows - 1) * pitch);
                    strip.pitch = pitch;
                    strip.columns = columns;
                    strip.blocks = blocks;
                    strip.alphaFill = fill;
                    (forward ? kernel->forward : kernel->backward)(strip);

                    for (int32_t i = 0; i < rows; ++i) {
                        const int32_t row = forward ? i : rows - 1 - i;
                        for (int32_t j = 0; j < columns; ++j) {
                            const uint32_t texel = Word(strip.rows[j] + ptrdiff_t{i} * 4) | fill;
                            std::memcpy(expected.data() + firstPixel + row * pitch + j * 4, &texel, 4);
                        }
                    }
                    ASSERT_EQ(target, expected) << name << " columns " << columns
                                                << (forward ? " forwards" : " backwards") << " fill " << fill
                                                << " blocks " << blocks;
                }
            }
        }
      }
    }
}

}  // namespace
