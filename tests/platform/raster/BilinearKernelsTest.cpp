// The instruction sets of the scaled filter's inner loops give the same
// integers: random texel rows, taps anywhere in the row (also overlapping and
// out of order) or marching along it (read through windows), every weight from 0 to 256 and row lengths around each
// vector width, compared value for value with the SSE2 loops and the filter
// as plain arithmetic; and the
// average kernels of each set against the general SSE2 loops on the taps
// they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "raster/BilinearKernels.h"
#include "raster/ColumnTapTable.h"

namespace {

using platform::raster::Avx2BilinearKernels;
using platform::raster::BilinearKernels;
using platform::raster::ColumnTapTable;
using platform::raster::ColumnTaps;
using platform::raster::Sse2BilinearKernels;

// Taps anywhere in the row, or marching along it by zero to two texels a
// column (as the ratios up to about 2:1 do, so that most groups have windows).
struct RandomTaps {
    std::vector<uint32_t> texels, weights;  // each column's left tap and right weight
    ColumnTapTable table;

    RandomTaps(std::mt19937& rng, uint32_t count, uint32_t rowTexels, bool marching) {
        table.Resize(count);
        uint32_t texel = static_cast<uint32_t>(rng() % 4);
        for (uint32_t i = 0; i < count; ++i) {
            texel = marching ? std::min(texel + static_cast<uint32_t>(rng() % 3), rowTexels - 2)
                             : static_cast<uint32_t>(rng() % (rowTexels - 1));
            texels.push_back(texel);
            weights.push_back(static_cast<uint32_t>(rng() % 257));
            table.Set(i, texel, weights.back());
        }
        table.Finish(rowTexels);
    }

    // The filter as plain arithmetic.
    std::vector<uint16_t> Filtered(const std::vector<uint8_t>& row) const {
        std::vector<uint16_t> out;
        for (size_t i = 0; i < texels.size(); ++i) {
            for (uint32_t c = 0; c < 4; ++c) {
                out.push_back(static_cast<uint16_t>(row[4 * texels[i] + c] * (256 - weights[i]) +
                                                    row[4 * texels[i] + 4 + c] * weights[i]));
            }
        }
        return out;
    }
};

template <typename T>
std::vector<T> RandomValues(std::mt19937& rng, size_t count, uint32_t limit) {
    std::vector<T> values(count);
    for (T& v : values) v = static_cast<T>(rng() % limit);
    return values;
}

TEST(BilinearKernels, EveryInstructionSetGivesTheSameIntegers) {
    const BilinearKernels* wide = Avx2BilinearKernels();
    if (wide == nullptr) GTEST_SKIP() << "this processor has no AVX2";
    const BilinearKernels& base = Sse2BilinearKernels();
    std::mt19937 rng(15);
    constexpr uint32_t kRowTexels = 97;
    uint32_t windowedGroups = 0;
    for (uint32_t count = 0; count <= 41; ++count) {
        SCOPED_TRACE(count);
        for (int round = 0; round < 8; ++round) {
            const std::vector<uint8_t> row = RandomValues<uint8_t>(rng, kRowTexels * 4, 256);
            const RandomTaps random(rng, count, kRowTexels, round % 2 == 1);
            const ColumnTaps taps = random.table.Taps();
            windowedGroups += taps.windowedGroups;

            const std::vector<uint16_t> expected = random.Filtered(row);
            std::vector<uint16_t> filtered(count * 4, 1), filteredWide(count * 4, 2);
            base.filterRow(row.data(), taps, count, filtered.data());
            wide->filterRow(row.data(), taps, count, filteredWide.data());
            EXPECT_EQ(expected, filtered);
            EXPECT_EQ(expected, filteredWide);

            std::vector<uint8_t> expectedRounded;
            for (const uint16_t h : expected) expectedRounded.push_back(static_cast<uint8_t>((h + 128) >> 8));
            std::vector<uint8_t> rounded(count * 4, 1), roundedWide(count * 4, 2);
            base.filterRowRounded(row.data(), taps, count, rounded.data());
            wide->filterRowRounded(row.data(), taps, count, roundedWide.data());
            EXPECT_EQ(expectedRounded, rounded);
            EXPECT_EQ(expectedRounded, roundedWide);

            // Filtered rows reach 255 * 256.
            const std::vector<uint16_t> top = RandomValues<uint16_t>(rng, count * 4, 255 * 256 + 1);
            const std::vector<uint16_t> bottom = RandomValues<uint16_t>(rng, count * 4, 255 * 256 + 1);
            const uint32_t weight = 1 + static_cast<uint32_t>(rng() % 255);
            std::vector<uint8_t> blended(count * 4, 1), blendedWide(count * 4, 2);
            base.blendRows(top.data(), bottom.data(), weight, count, blended.data());
            wide->blendRows(top.data(), bottom.data(), weight, count, blendedWide.data());
            EXPECT_EQ(blended, blendedWide) << "weight " << weight;
        }
    }
    EXPECT_GT(windowedGroups, 100u) << "the marching taps hardly ever had windows";
}

// Taps midway between two texels, `stride` bytes apart, from texel `first` on.
ColumnTapTable MidpointTaps(uint32_t count, uint32_t first, uint32_t stride, uint32_t rowTexels) {
    ColumnTapTable table;
    table.Resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        table.Set(i, first + i * stride / 4, 128);
    }
    table.Finish(rowTexels);
    return table;
}

TEST(BilinearKernels, AveragesGiveTheGeneralFilterIntegers) {
    const BilinearKernels& base = Sse2BilinearKernels();
    std::vector<const BilinearKernels*> sets{&base};
    if (Avx2BilinearKernels() != nullptr) sets.push_back(Avx2BilinearKernels());
    std::mt19937 rng(16);
    // 8 is 2:1 (the taps are contiguous), 16 and 48 are 4:1 and 12:1;
    // 4 and 12 make neighbouring pairs overlap or leave gaps.
    for (const uint32_t stride : {4u, 8u, 12u, 16u, 48u}) {
        for (uint32_t count = 1; count <= 41; ++count) {
            SCOPED_TRACE(testing::Message() << "stride " << stride << ", " << count << " pixels");
            // The rows end right after the last pair, so an overread shows under the sanitizer.
            const uint32_t firstTexel = count % 3;
            const uint32_t first = 4 * firstTexel;
            const size_t bytes = first + size_t{count - 1} * stride + 8;
            const std::vector<uint8_t> top = RandomValues<uint8_t>(rng, bytes, 256);
            const std::vector<uint8_t> bottom = RandomValues<uint8_t>(rng, bytes, 256);
            const ColumnTapTable table = MidpointTaps(count, firstTexel, stride, static_cast<uint32_t>(bytes / 4));
            if (count >= 2) {
                EXPECT_EQ(table.MidpointStride(), stride);
            }
            const ColumnTaps taps = table.Taps();

            std::vector<uint8_t> rounded(count * 4);
            base.filterRowRounded(top.data(), taps, count, rounded.data());
            std::vector<uint16_t> filteredTop(count * 4), filteredBottom(count * 4);
            base.filterRow(top.data(), taps, count, filteredTop.data());
            base.filterRow(bottom.data(), taps, count, filteredBottom.data());
            std::vector<uint8_t> blended(count * 4);
            base.blendRows(filteredTop.data(), filteredBottom.data(), 128, count, blended.data());

            for (const BilinearKernels* set : sets) {
                SCOPED_TRACE(set == &base ? "SSE2" : "AVX2");
                std::vector<uint8_t> pairs(count * 4, 1), quads(count * 4, 2);
                set->averagePairs(top.data() + first, stride, count, pairs.data());
                set->averageQuads(top.data() + first, bottom.data() + first, stride, count, quads.data());
                EXPECT_EQ(rounded, pairs);
                EXPECT_EQ(blended, quads);
            }
        }
    }
}

}  // namespace
