// The AVX2 loop is compiled for AVX2 by the target attribute, not with a flag
// for the whole file, so nothing shared with the rest of the program (inline
// functions of headers) is built for an instruction set the processor may
// lack. Its tail goes to the SSE2 loop.
#include "raster/StreamedRowCopy.h"

#include <immintrin.h>

#include <cstddef>

namespace platform::raster {
namespace {

// Streaming stores need a target aligned to their width: the head of the row
// up to that is copied pixel by pixel. Returns the pixels copied.
int32_t CopyHead(const uint8_t* from, uint8_t* to, int32_t pixels, uint32_t alphaFill, uintptr_t alignment) {
    int32_t x = 0;
    for (; x < pixels && (reinterpret_cast<uintptr_t>(to + ptrdiff_t{x} * 4) & (alignment - 1)) != 0; ++x) {
        CopyTexel(from + ptrdiff_t{x} * 4, to + ptrdiff_t{x} * 4, alphaFill);
    }
    return x;
}

void StreamRowSse2(const uint8_t* from, uint8_t* to, int32_t pixels, uint32_t alphaFill) {
    const __m128i fill = _mm_set1_epi32(static_cast<int>(alphaFill));
    int32_t x = CopyHead(from, to, pixels, alphaFill, 16);
    for (; x + 16 <= pixels; x += 16) {
        const __m128i* in = reinterpret_cast<const __m128i*>(from + ptrdiff_t{x} * 4);
        __m128i* out = reinterpret_cast<__m128i*>(to + ptrdiff_t{x} * 4);
        const __m128i v0 = _mm_or_si128(_mm_loadu_si128(in), fill);
        const __m128i v1 = _mm_or_si128(_mm_loadu_si128(in + 1), fill);
        const __m128i v2 = _mm_or_si128(_mm_loadu_si128(in + 2), fill);
        const __m128i v3 = _mm_or_si128(_mm_loadu_si128(in + 3), fill);
        _mm_stream_si128(out, v0);
        _mm_stream_si128(out + 1, v1);
        _mm_stream_si128(out + 2, v2);
        _mm_stream_si128(out + 3, v3);
    }
    CopyTexels(from + ptrdiff_t{x} * 4, to + ptrdiff_t{x} * 4, pixels - x, alphaFill);
}

// Measured about 10% faster than the SSE2 loop on rows read from memory (a
// 4K frame's copy in the viewer).
__attribute__((target("avx2"))) void StreamRowAvx2(const uint8_t* from, uint8_t* to, int32_t pixels,
                                                   uint32_t alphaFill) {
    const __m256i fill = _mm256_set1_epi32(static_cast<int>(alphaFill));
    // One whole target line per step: write-combining fills it and lets it
    // go before the next (measured faster than two lines a step, whose
    // stores the compiler interleaves).
    int32_t x = CopyHead(from, to, pixels, alphaFill, 64);
    for (; x + 16 <= pixels; x += 16) {
        const __m256i* in = reinterpret_cast<const __m256i*>(from + ptrdiff_t{x} * 4);
        __m256i* out = reinterpret_cast<__m256i*>(to + ptrdiff_t{x} * 4);
        const __m256i v0 = _mm256_or_si256(_mm256_loadu_si256(in), fill);
        const __m256i v1 = _mm256_or_si256(_mm256_loadu_si256(in + 1), fill);
        _mm256_stream_si256(out, v0);
        _mm256_stream_si256(out + 1, v1);
    }
    // The compiler leaves the upper halves dirty before a tail call, and the
    // SSE2 code after it runs slower (measured: a 1080p frame's copy took
    // half as long again).
    _mm256_zeroupper();
    StreamRowSse2(from + ptrdiff_t{x} * 4, to + ptrdiff_t{x} * 4, pixels - x, alphaFill);
}

}  // namespace

StreamRow Sse2StreamRow() { return &StreamRowSse2; }

StreamRow Avx2StreamRow() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? &StreamRowAvx2 : nullptr;
}

StreamRow FastestStreamRow() {
    static const StreamRow fastest = Avx2StreamRow() ? Avx2StreamRow() : Sse2StreamRow();
    return fastest;
}

}  // namespace platform::raster
