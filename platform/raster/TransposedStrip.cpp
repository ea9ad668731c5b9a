// The AVX2 kernels are compiled for AVX2 by the target attribute, not with a
// flag for the whole file, so that no inline function of a header is built
// for an instruction set the processor may lack.
#include "raster/TransposedStrip.h"

#include <immintrin.h>

namespace platform::raster {
namespace {

inline __m128i Load4(const uint8_t* from, __m128i fill) {
    return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), fill);
}

// Four texels of each of four rows (rows[j] + offset) transposed: texel i of
// every row goes to target row at[i], column j.
inline void Transpose4x4(const uint8_t* const* rows, ptrdiff_t offset, uint8_t* const at[4], __m128i fill) {
    const __m128i r0 = Load4(rows[0] + offset, fill);
    const __m128i r1 = Load4(rows[1] + offset, fill);
    const __m128i r2 = Load4(rows[2] + offset, fill);
    const __m128i r3 = Load4(rows[3] + offset, fill);
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
    const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
    const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at[0]), _mm_unpacklo_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at[1]), _mm_unpackhi_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at[2]), _mm_unpacklo_epi64(t2, t3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at[3]), _mm_unpackhi_epi64(t2, t3));
}

// Target row of texel i of a block that starts (forwards) or ends
// (backwards) at `out`: going backwards reverses the texels by where they
// are stored, not by shuffling them.
template <bool kForward>
inline uint8_t* RowOf(uint8_t* out, ptrdiff_t pitch, int32_t i) {
    return kForward ? out + i * pitch : out - i * pitch;
}

template <bool kForward>
void StripSse2(const TransposedStrip& s) {
    const __m128i fill = _mm_set1_epi32(static_cast<int>(s.alphaFill));
    const ptrdiff_t step = kForward ? 4 * s.pitch : -4 * s.pitch;
    uint8_t* out = s.out;
    for (int32_t n = 0; n < s.blocks; ++n, out += step) {
        uint8_t* const at[4] = {RowOf<kForward>(out, s.pitch, 0), RowOf<kForward>(out, s.pitch, 1),
                                RowOf<kForward>(out, s.pitch, 2), RowOf<kForward>(out, s.pitch, 3)};
        const ptrdiff_t offset = ptrdiff_t{n} * 16;
        for (int32_t quarter = 0; quarter < s.columns / 4; ++quarter) {
            uint8_t* const beside[4] = {at[0] + quarter * 16, at[1] + quarter * 16, at[2] + quarter * 16,
                                        at[3] + quarter * 16};
            Transpose4x4(s.rows + quarter * 4, offset, beside, fill);
        }
    }
}

#define SKYRIFT_AVX2 __attribute__((target("avx2")))

// Four texels of row j (low half) and of row j + 4 (high half).
SKYRIFT_AVX2 inline __m256i Load4Twice(const uint8_t* low, const uint8_t* high, __m256i fill) {
    const __m256i pair = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
    return _mm256_or_si256(pair, fill);
}

// Eight target rows of eight columns from rows[0..7] + offset (texels
// offset .. offset + 31): the halves of each register hold rows j and j + 4,
// so the in-lane 4 x 4 transpose leaves each target row's eight pixels in
// one register, without a lane-crossing shuffle.
template <bool kForward>
SKYRIFT_AVX2 inline void Transpose8x8(const uint8_t* const* rows, ptrdiff_t offset, uint8_t* out, ptrdiff_t pitch,
                                      __m256i fill) {
    for (int32_t half = 0; half < 2; ++half) {
        const ptrdiff_t at = offset + half * 16;
        const __m256i r0 = Load4Twice(rows[0] + at, rows[4] + at, fill);
        const __m256i r1 = Load4Twice(rows[1] + at, rows[5] + at, fill);
        const __m256i r2 = Load4Twice(rows[2] + at, rows[6] + at, fill);
        const __m256i r3 = Load4Twice(rows[3] + at, rows[7] + at, fill);
        const __m256i t0 = _mm256_unpacklo_epi32(r0, r1);
        const __m256i t1 = _mm256_unpacklo_epi32(r2, r3);
        const __m256i t2 = _mm256_unpackhi_epi32(r0, r1);
        const __m256i t3 = _mm256_unpackhi_epi32(r2, r3);
        const int32_t first = half * 4;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(RowOf<kForward>(out, pitch, first)),
                            _mm256_unpacklo_epi64(t0, t1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(RowOf<kForward>(out, pitch, first + 1)),
                            _mm256_unpackhi_epi64(t0, t1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(RowOf<kForward>(out, pitch, first + 2)),
                            _mm256_unpacklo_epi64(t2, t3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(RowOf<kForward>(out, pitch, first + 3)),
                            _mm256_unpackhi_epi64(t2, t3));
    }
}

// Blocks of 16 (or 8) x 8.
template <bool kForward>
SKYRIFT_AVX2 void StripAvx2(const TransposedStrip& s) {
    const __m256i fill = _mm256_set1_epi32(static_cast<int>(s.alphaFill));
    const ptrdiff_t step = kForward ? 8 * s.pitch : -8 * s.pitch;
    uint8_t* out = s.out;
    for (int32_t n = 0; n < s.blocks; ++n, out += step) {
        const ptrdiff_t offset = ptrdiff_t{n} * 32;
        Transpose8x8<kForward>(s.rows, offset, out, s.pitch, fill);
        if (s.columns == 16) Transpose8x8<kForward>(s.rows + 8, offset, out + 32, s.pitch, fill);
    }
    // The SSE2 code the caller runs next would be slowed by dirty upper halves.
    _mm256_zeroupper();
}

constexpr StripKernel kSse2{4, &StripSse2<true>, &StripSse2<false>};
constexpr StripKernel kAvx2{8, &StripAvx2<true>, &StripAvx2<false>};

}  // namespace

const StripKernel& Sse2StripKernel() { return kSse2; }

const StripKernel* Avx2StripKernel() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? &kAvx2 : nullptr;
}

const StripKernel& FastestStripKernel() {
    static const StripKernel& fastest = Avx2StripKernel() ? *Avx2StripKernel() : Sse2StripKernel();
    return fastest;
}

}  // namespace platform::raster
