// The streamed row copies of each instruction set write exactly the row,
// with the alpha fill ORed in, and nothing beside it: targets at every byte
// offset within a cache line (so heads of every length, and targets never
// aligned) and row lengths around each step's width.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/StreamedRowCopy.h"

namespace {

using platform::raster::Avx2StreamRow;
using platform::raster::Sse2StreamRow;
using platform::raster::StreamRow;

TEST(StreamedRowCopy, EverySetCopiesExactlyTheRow) {
    std::vector<std::pair<const char*, StreamRow>> sets{{"sse2", Sse2StreamRow()}};
    if (Avx2StreamRow() != nullptr) sets.emplace_back("avx2", Avx2StreamRow());
    constexpr uint8_t kSentinel = 0x5A;
    constexpr int32_t kMaxPixels = 140;
    std::mt19937 rng(7);
    std::vector<uint8_t> source(kMaxPixels * 4 + 64);
    for (uint8_t& byte : source) byte = static_cast<uint8_t>(rng());
    for (const auto& [name, streamRow] : sets) {
        for (uint32_t fill : {0u, 0xFF000000u}) {
            for (size_t offset = 0; offset < 68; ++offset) {
                for (int32_t pixels = 0; pixels <= kMaxPixels; ++pixels) {
                    std::vector<uint8_t> target(kMaxPixels * 4 + 128, kSentinel);
                    const uint8_t* from = source.data() + (offset % 8);
                    streamRow(from, target.data() + offset, pixels, fill);
                    std::vector<uint8_t> expected(target.size(), kSentinel);
                    for (int32_t x = 0; x < pixels * 4; ++x) {
                        const bool alpha = x % 4 == 3;
                        expected[offset + x] = static_cast<uint8_t>(from[x] | (alpha ? fill >> 24 : 0));
                    }
                    ASSERT_EQ(target, expected) << name << " fill " << fill << " offset " << offset << " pixels "
                                                << pixels;
                }
            }
        }
    }
}

}  // namespace
