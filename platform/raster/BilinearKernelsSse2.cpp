#include <emmintrin.h>

#include <cstddef>

#include "raster/BilinearKernels.h"

namespace platform::raster {
namespace {

// Horizontal filter of target pixels i and i + 1 (i even) in 8.8 fixed
// point: left * (256 - w) + right * w, at most 255 * 256.
inline __m128i FilterPair(const uint8_t* row, const ColumnTaps& taps, uint32_t i) {
    const __m128i zero = _mm_setzero_si128();
    const uint16_t* weights = taps.weights + size_t{i / 4} * 32 + 4 * (i % 4);
    // left 0, right 0, left 1, right 1 -> left 0, left 1, right 0, right 1
    const __m128i texels = _mm_shuffle_epi32(
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps.offsets[i])),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps.offsets[i + 1]))),
        _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i lefts =
        _mm_mullo_epi16(_mm_unpacklo_epi8(texels, zero), _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights)));
    const __m128i rights = _mm_mullo_epi16(_mm_unpackhi_epi8(texels, zero),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 16)));
    return _mm_add_epi16(lefts, rights);
}

uint16_t FilterChannel(const uint8_t* row, const ColumnTaps& taps, uint32_t i, uint32_t c) {
    const uint8_t* left = row + taps.offsets[i];
    const uint16_t* weights = taps.weights + size_t{i / 4} * 32 + 4 * (i % 4);
    return static_cast<uint16_t>(left[c] * weights[0] + left[4 + c] * weights[16]);
}

void FilterRowSse2(const uint8_t* row, const ColumnTaps& taps, uint32_t count, uint16_t* out) {
    uint32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), FilterPair(row, taps, i));
    }
    for (; i < count; ++i) {
        for (uint32_t c = 0; c < 4; ++c) {
            out[4 * i + c] = FilterChannel(row, taps, i, c);
        }
    }
}

void FilterRowRoundedSse2(const uint8_t* row, const ColumnTaps& taps, uint32_t count, uint8_t* out) {
    const __m128i half = _mm_set1_epi16(128);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_srli_epi16(_mm_add_epi16(FilterPair(row, taps, i), half), 8);
        const __m128i b = _mm_srli_epi16(_mm_add_epi16(FilterPair(row, taps, i + 2), half), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(a, b));
    }
    for (; i < count; ++i) {
        for (uint32_t c = 0; c < 4; ++c) {
            out[4 * i + c] = static_cast<uint8_t>((FilterChannel(row, taps, i, c) + 128) >> 8);
        }
    }
}

// The products need 32 bits; pmaddwd multiplies signed 16-bit values, so
// both rows are biased by -32768 and the bias (32768 * 256) is added back.
void BlendRowsSse2(const uint16_t* top, const uint16_t* bottom, uint32_t weight, uint32_t count, uint8_t* out) {
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i weights = _mm_set1_epi32(static_cast<int>((weight << 16) | (256 - weight)));
    const __m128i restore = _mm_set1_epi32(32768 * 256 + 32768);
    auto half = [&](__m128i t, __m128i b, bool high) {
        const __m128i pairs = high ? _mm_unpackhi_epi16(t, b) : _mm_unpacklo_epi16(t, b);
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), restore), 16);
    };
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i t0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i)), bias);
        const __m128i b0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i)), bias);
        const __m128i t1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i + 8)), bias);
        const __m128i b1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i + 8)), bias);
        const __m128i p0 = _mm_packs_epi32(half(t0, b0, false), half(t0, b0, true));
        const __m128i p1 = _mm_packs_epi32(half(t1, b1, false), half(t1, b1, true));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(p0, p1));
    }
    for (uint32_t c = 4 * i; c < 4 * count; ++c) {
        out[c] = static_cast<uint8_t>((top[c] * (256 - weight) + bottom[c] * weight + 32768) >> 16);
    }
}

// Two tap pairs, `stride` bytes apart: left 0, right 0, left 1, right 1.
inline __m128i LoadPairs(const uint8_t* row, uint32_t stride) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + stride)));
}

void AveragePairsSse2(const uint8_t* row, uint32_t stride, uint32_t count, uint8_t* out) {
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint8_t* pairs = row + size_t{i} * stride;
        const __m128 low = _mm_castsi128_ps(LoadPairs(pairs, stride));
        const __m128 high = _mm_castsi128_ps(LoadPairs(pairs + 2 * stride, stride));
        const __m128i lefts = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i rights = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_avg_epu8(lefts, rights));
    }
    for (; i < count; ++i) {
        const uint8_t* pair = row + size_t{i} * stride;
        for (uint32_t c = 0; c < 4; ++c) {
            out[4 * i + c] = static_cast<uint8_t>((pair[c] + pair[4 + c] + 1) >> 1);
        }
    }
}

// Two target pixels, the four taps of each added per channel, as 16-bit values.
inline __m128i SumQuadPair(const uint8_t* top, const uint8_t* bottom, uint32_t stride) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i up = LoadPairs(top, stride);
    const __m128i down = LoadPairs(bottom, stride);
    const __m128i first = _mm_add_epi16(_mm_unpacklo_epi8(up, zero), _mm_unpacklo_epi8(down, zero));
    const __m128i second = _mm_add_epi16(_mm_unpackhi_epi8(up, zero), _mm_unpackhi_epi8(down, zero));
    return _mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
}

void AverageQuadsSse2(const uint8_t* top, const uint8_t* bottom, uint32_t stride, uint32_t count, uint8_t* out) {
    const __m128i two = _mm_set1_epi16(2);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const size_t at = size_t{i} * stride;
        const __m128i a = _mm_srli_epi16(_mm_add_epi16(SumQuadPair(top + at, bottom + at, stride), two), 2);
        const __m128i b = _mm_srli_epi16(
            _mm_add_epi16(SumQuadPair(top + at + 2 * stride, bottom + at + 2 * stride, stride), two), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(a, b));
    }
    for (; i < count; ++i) {
        const uint8_t* up = top + size_t{i} * stride;
        const uint8_t* down = bottom + size_t{i} * stride;
        for (uint32_t c = 0; c < 4; ++c) {
            out[4 * i + c] = static_cast<uint8_t>((up[c] + up[4 + c] + down[c] + down[4 + c] + 2) >> 2);
        }
    }
}

}  // namespace

const BilinearKernels& Sse2BilinearKernels() {
    static constexpr BilinearKernels kernels{&FilterRowSse2, &FilterRowRoundedSse2, &BlendRowsSse2,
                                             &AveragePairsSse2, &AverageQuadsSse2};
    return kernels;
}

}  // namespace platform::raster
