// The AVX2 kernels are compiled for AVX2 function by function (the target
// attribute), not with a flag for the whole file, so nothing shared with the
// rest of the program (inline functions of headers) is ever built for an
// instruction set the processor may lack. The tails of a row go to the SSE2
// kernels, which compute the same integers.
#include <immintrin.h>

#include <cstddef>

#include "raster/BilinearKernels.h"

#define SKYRIFT_AVX2 __attribute__((target("avx2")))

namespace platform::raster {
namespace {

// The 8-byte tap pairs at byte offsets a and b of the row.
SKYRIFT_AVX2 inline __m128i TapPairs(const uint8_t* row, uint32_t a, uint32_t b) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + b)));
}

// Horizontal filter of the four target pixels of group g in 8.8 fixed point,
// in order. The taps are brought into the order left 0, left 1, right 0,
// right 1 | left 2, left 3, right 2, right 3, so that each half meets its
// weights as they lie in memory: from a window of eight texels by one
// permutation where the group has one, else gathered pair by pair.
SKYRIFT_AVX2 inline __m256i FilterQuad(const uint8_t* row, const ColumnTaps& taps, uint32_t g) {
    const __m256i zero = _mm256_setzero_si256();
    const uint32_t* offsets = taps.offsets + 4 * size_t{g};
    __m256i texels;
    if (g < taps.windowedGroups) {
        const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + offsets[0]));
        const __m256i order =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps.windows + 8 * size_t{g})));
        texels = _mm256_permutevar8x32_epi32(window, order);
    } else {
        const __m256i pairs = _mm256_inserti128_si256(_mm256_castsi128_si256(TapPairs(row, offsets[0], offsets[1])),
                                                      TapPairs(row, offsets[2], offsets[3]), 1);
        texels = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(3, 1, 2, 0));
    }
    const uint16_t* weights = taps.weights + 32 * size_t{g};
    const __m256i lefts = _mm256_mullo_epi16(_mm256_unpacklo_epi8(texels, zero),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
    const __m256i rights = _mm256_mullo_epi16(_mm256_unpackhi_epi8(texels, zero),
                                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16)));
    return _mm256_add_epi16(lefts, rights);
}

// The taps are copied so that the stores, which could alias them as far as
// the compiler knows, do not make it load them again for every group.
SKYRIFT_AVX2 void FilterRowAvx2(const uint8_t* row, const ColumnTaps& shared, uint32_t count, uint16_t* out) {
    const ColumnTaps taps = shared;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), FilterQuad(row, taps, i / 4));
    }
    Sse2BilinearKernels().filterRow(row, taps.From(i), count - i, out + 4 * i);
}

SKYRIFT_AVX2 void FilterRowRoundedAvx2(const uint8_t* row, const ColumnTaps& shared, uint32_t count, uint8_t* out) {
    const ColumnTaps taps = shared;
    const __m256i half = _mm256_set1_epi16(128);
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a = _mm256_srli_epi16(_mm256_add_epi16(FilterQuad(row, taps, i / 4), half), 8);
        const __m256i b = _mm256_srli_epi16(_mm256_add_epi16(FilterQuad(row, taps, i / 4 + 1), half), 8);
        // packus works within lanes: pixels 0 1 4 5 | 2 3 6 7.
        const __m256i packed = _mm256_packus_epi16(a, b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    Sse2BilinearKernels().filterRowRounded(row, taps.From(i), count - i, out + 4 * i);
}

// Four pixels of two filtered rows, as the SSE2 kernel: both rows biased by
// -32768 for pmaddwd, the bias added back. Within lanes, so the pixels come
// out in order, 0 1 | 2 3, as 16-bit values.
SKYRIFT_AVX2 inline __m256i BlendQuad(const uint16_t* top, const uint16_t* bottom, __m256i weights) {
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i restore = _mm256_set1_epi32(32768 * 256 + 32768);
    const __m256i up = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top)), bias);
    const __m256i down = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom)), bias);
    const __m256i low =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(up, down), weights), restore), 16);
    const __m256i high =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(up, down), weights), restore), 16);
    return _mm256_packs_epi32(low, high);
}

SKYRIFT_AVX2 void BlendRowsAvx2(const uint16_t* top, const uint16_t* bottom, uint32_t weight, uint32_t count,
                                uint8_t* out) {
    const __m256i weights = _mm256_set1_epi32(static_cast<int>((weight << 16) | (256 - weight)));
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // packus works within lanes: pixels 0 1 4 5 | 2 3 6 7.
        const __m256i packed = _mm256_packus_epi16(BlendQuad(top + 4 * i, bottom + 4 * i, weights),
                                                   BlendQuad(top + 4 * i + 16, bottom + 4 * i + 16, weights));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    Sse2BilinearKernels().blendRows(top + 4 * i, bottom + 4 * i, weight, count - i, out + 4 * i);
}

// Four tap pairs, `stride` bytes apart: 0 1 | 2 3. At a stride of 8 (2:1) they
// are simply the next 32 bytes.
template <bool kContiguous>
SKYRIFT_AVX2 inline __m256i LoadPairs(const uint8_t* row, uint32_t stride) {
    if constexpr (kContiguous) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    } else {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(TapPairs(row, 0, stride)),
                                       TapPairs(row, 2 * stride, 3 * stride), 1);
    }
}

template <bool kContiguous>
SKYRIFT_AVX2 void AveragePairsLoop(const uint8_t* row, uint32_t stride, uint32_t count, uint8_t* out) {
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint8_t* pairs = row + size_t{i} * stride;
        const __m256 low = _mm256_castsi256_ps(LoadPairs<kContiguous>(pairs, stride));
        const __m256 high = _mm256_castsi256_ps(LoadPairs<kContiguous>(pairs + 4 * stride, stride));
        // Within lanes: pixels 0 1 4 5 | 2 3 6 7.
        const __m256i lefts = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256i rights = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                            _mm256_permute4x64_epi64(_mm256_avg_epu8(lefts, rights), _MM_SHUFFLE(3, 1, 2, 0)));
    }
    if (i < count) {
        Sse2BilinearKernels().averagePairs(row + size_t{i} * stride, stride, count - i, out + 4 * i);
    }
}

SKYRIFT_AVX2 void AveragePairsAvx2(const uint8_t* row, uint32_t stride, uint32_t count, uint8_t* out) {
    (stride == 8 ? &AveragePairsLoop<true> : &AveragePairsLoop<false>)(row, stride, count, out);
}

// Four target pixels, the four taps of each added per channel, as 16-bit
// values in order: the bytes of each channel's pair brought side by side,
// then added by pmaddubsw against ones.
template <bool kContiguous>
SKYRIFT_AVX2 inline __m256i SumQuads(const uint8_t* top, const uint8_t* bottom, uint32_t stride) {
    const __m256i sideBySide = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,  //
                                                0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i up = _mm256_shuffle_epi8(LoadPairs<kContiguous>(top, stride), sideBySide);
    const __m256i down = _mm256_shuffle_epi8(LoadPairs<kContiguous>(bottom, stride), sideBySide);
    return _mm256_add_epi16(_mm256_maddubs_epi16(up, ones), _mm256_maddubs_epi16(down, ones));
}

template <bool kContiguous>
SKYRIFT_AVX2 void AverageQuadsLoop(const uint8_t* top, const uint8_t* bottom, uint32_t stride, uint32_t count,
                                   uint8_t* out) {
    // pmulhrsw by 2^13 is ((s >> 1) + 1) >> 1, which is (s + 2) >> 2.
    const __m256i quarter = _mm256_set1_epi16(1 << 13);
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const size_t at = size_t{i} * stride;
        const __m256i a = _mm256_mulhrs_epi16(SumQuads<kContiguous>(top + at, bottom + at, stride), quarter);
        const __m256i b = _mm256_mulhrs_epi16(
            SumQuads<kContiguous>(top + at + 4 * stride, bottom + at + 4 * stride, stride), quarter);
        // packus works within lanes: pixels 0 1 4 5 | 2 3 6 7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0)));
    }
    if (i < count) {
        const size_t at = size_t{i} * stride;
        Sse2BilinearKernels().averageQuads(top + at, bottom + at, stride, count - i, out + 4 * i);
    }
}

SKYRIFT_AVX2 void AverageQuadsAvx2(const uint8_t* top, const uint8_t* bottom, uint32_t stride, uint32_t count,
                                   uint8_t* out) {
    (stride == 8 ? &AverageQuadsLoop<true> : &AverageQuadsLoop<false>)(top, bottom, stride, count, out);
}

}  // namespace

const BilinearKernels* Avx2BilinearKernels() {
    static constexpr BilinearKernels kernels{&FilterRowAvx2, &FilterRowRoundedAvx2, &BlendRowsAvx2,
                                             &AveragePairsAvx2, &AverageQuadsAvx2};
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? &kernels : nullptr;
}

const BilinearKernels& FastestBilinearKernels() {
    static const BilinearKernels& fastest = Avx2BilinearKernels() ? *Avx2BilinearKernels() : Sse2BilinearKernels();
    return fastest;
}

}  // namespace platform::raster
