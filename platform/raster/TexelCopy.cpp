#include "raster/TexelCopy.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "raster/SourceOver.h"
#include "raster/StreamedRowCopy.h"
#include "raster/TransposedStrip.h"

namespace platform::raster {
namespace {

// Byte distance in the texture between the texels of neighbouring pixels.
struct TexelWalk {
    const uint8_t* first;  // texel of the quad's first pixel
    ptrdiff_t perColumn;   // one pixel to the right
    ptrdiff_t perRow;      // one pixel down
};

struct CopyJob {
    const QuadPlan& plan;
    FastPathScratch& scratch;
    TexelWalk walk;
    uint32_t alphaFill;  // ORed into every texel read (AlphaFill of the texture)
    uint8_t* origin;  // target pixel (dest.x0, dest.y0)
    ptrdiff_t pitch;  // of the target
    int32_t width;
    int32_t height;
    bool streamed;  // see kStreamingBytes
};

// Quads this large are written with streaming stores: they outgrow the
// caches before the next draw reads them, and streaming stores do not read
// the target's lines in first. Small ones stay cached for that draw.
constexpr size_t kStreamingBytes = size_t{1} << 20;

size_t Bytes(int32_t width, int32_t height) { return size_t(width) * size_t(height) * 4; }

CopyJob MakeJob(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch) {
    const TextureView& texture = call.pixel.singleSample->texture;
    const ptrdiff_t texturePitch = static_cast<ptrdiff_t>(texture.rowPitch);
    const TexelWalk walk{
        texture.data + static_cast<ptrdiff_t>(plan.texelY) * texturePitch + ptrdiff_t{plan.texelX} * 4,
        ptrdiff_t{plan.stepXU} * 4 + plan.stepXV * texturePitch, ptrdiff_t{plan.stepYU} * 4 + plan.stepYV * texturePitch};
    const ptrdiff_t pitch = static_cast<ptrdiff_t>(call.target.rowPitch);
    const int32_t width = plan.dest.x1 - plan.dest.x0;
    const int32_t height = plan.dest.y1 - plan.dest.y0;
    uint8_t* origin = call.target.data + plan.dest.y0 * pitch + ptrdiff_t{plan.dest.x0} * 4;
    return CopyJob{plan, scratch, walk, AlphaFill(texture.layout), origin, pitch, width, height,
                   Bytes(width, height) >= kStreamingBytes};
}

// Any orientation, one target row at a time through the span and the blend.
void BlendCopy(const CopyJob& job) {
    std::vector<uint8_t>& span = job.scratch.parts[0].span;
    span.resize(std::max<size_t>(span.size(), size_t(job.width) * 4));
    for (int32_t b = 0; b < job.height; ++b) {
        const uint8_t* texel = job.walk.first + b * job.walk.perRow;
        for (int32_t a = 0; a < job.width; ++a, texel += job.walk.perColumn) {
            CopyTexel(texel, span.data() + ptrdiff_t{a} * 4, job.alphaFill);
        }
        BlendSourceOverSpan(job.origin + b * job.pitch, span.data(), static_cast<uint32_t>(job.width));
    }
}

// Reverses the order of four pixels.
inline __m128i Reverse4(__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)); }


// One forward row of `pixels` pixels, `alphaFill` ORed into every pixel.
void CopyForwardRow(const uint8_t* from, uint8_t* to, int32_t pixels, uint32_t alphaFill) {
    const __m128i fill = _mm_set1_epi32(static_cast<int>(alphaFill));
    int32_t x = 0;
    for (; x + 16 <= pixels; x += 16) {
        const __m128i* in = reinterpret_cast<const __m128i*>(from + ptrdiff_t{x} * 4);
        __m128i* out = reinterpret_cast<__m128i*>(to + ptrdiff_t{x} * 4);
        _mm_storeu_si128(out, _mm_or_si128(_mm_loadu_si128(in), fill));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_loadu_si128(in + 1), fill));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_loadu_si128(in + 2), fill));
        _mm_storeu_si128(out + 3, _mm_or_si128(_mm_loadu_si128(in + 3), fill));
    }
    CopyTexels(from + ptrdiff_t{x} * 4, to + ptrdiff_t{x} * 4, pixels - x, alphaFill);
}

void CopyRows(const CopyJob& job) {
    const int32_t width = job.width;
    const bool streamed = job.streamed;
    const __m128i fill = _mm_set1_epi32(static_cast<int>(job.alphaFill));
    const StreamRow streamRow = FastestStreamRow();
    for (int32_t b = 0; b < job.height; ++b) {
        const uint8_t* texel = job.walk.first + b * job.walk.perRow;
        uint8_t* out = job.origin + b * job.pitch;
        if (job.plan.stepXU > 0) {
            if (streamed) {
                streamRow(texel, out, width, job.alphaFill);
            } else if (job.alphaFill == 0) {
                std::memcpy(out, texel, static_cast<size_t>(width) * 4);
            } else {
                CopyForwardRow(texel, out, width, job.alphaFill);
            }
            continue;
        }
        // Backwards: pixel x takes the texel x places to the left of the
        // first. The texels are read upwards in memory (the target written
        // downwards), which the prefetcher follows better than a falling read.
        const uint8_t* lowest = texel - ptrdiff_t{width - 1} * 4;
        int32_t x = width;  // target pixels [x, width) are still to do, from the right
        int32_t read = 0;   // texels [0, read) of the row, counted from `lowest`
        for (; x >= 16; x -= 16, read += 16) {
            const uint8_t* from = lowest + ptrdiff_t{read} * 4;
            const __m128i v0 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), fill);
            const __m128i v1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)), fill);
            const __m128i v2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32)), fill);
            const __m128i v3 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48)), fill);
            uint8_t* to = out + ptrdiff_t{x - 16} * 4;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), Reverse4(v3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), Reverse4(v2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), Reverse4(v1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 48), Reverse4(v0));
        }
        for (; x > 0; --x, ++read) {
            CopyTexel(lowest + ptrdiff_t{read} * 4, out + ptrdiff_t{x - 1} * 4, job.alphaFill);
        }
    }
    // Streamed pixels are ordered before whatever this thread stores next.
    if (streamed) _mm_sfence();
}

// Target row b reads along a texel row (perRow is +-4 bytes); target column
// a steps through texel rows (perColumn is +-pitch). A block of target rows
// is neighbouring texels of the texel rows, transposed (TransposedStrip).
// Within a band of target rows, a strip of sixteen target columns walks
// sixteen texel rows sequentially, so that each of its target rows is one
// whole line (measured: eight columns, half lines, ran at 0.34-0.42 of a
// memcpy, sixteen at 0.51-0.68); bands, strips and blocks are visited in the order
// that reads the texture upwards in memory, which the prefetcher follows
// best (measured faster than square tiles and than falling reads).
template <bool kRowsForward>
void CopyColumns(const CopyJob& job) {
    const TexelWalk& walk = job.walk;
    const ptrdiff_t pitch = job.pitch;
    const int32_t width = job.width;
    const bool columnsForward = walk.perColumn > 0;
    const StripKernel& kernel = FastestStripKernel();
    constexpr int32_t kBandRows = 256;
    // Strips of sixteen columns, then one of eight, then single columns.
    const int32_t wide = width / 16;
    const int32_t strips = wide + (width % 16 >= 8 ? 1 : 0);
    const int32_t stripEnd = wide * 16 + (strips - wide) * 8;
    auto copyPixel = [&](int32_t a, int32_t b) {
        CopyTexel(walk.first + a * walk.perColumn + b * walk.perRow, job.origin + b * pitch + ptrdiff_t{a} * 4,
                  job.alphaFill);
    };
    auto copyRest = [&](int32_t band, int32_t bandEnd) {
        for (int32_t a = stripEnd; a < width; ++a) {
            for (int32_t b = band; b < bandEnd; ++b) {
                copyPixel(a, b);
            }
        }
    };
    // Target rows [top, top + blocks * blockRows) of every strip, by `blockKernel`.
    auto copyBlocks = [&](const StripKernel& blockKernel, int32_t top, int32_t blocks) {
        if (blocks == 0) return;
        // The target row of the lowest texel read: the first forwards, the
        // last backwards.
        const int32_t firstB = kRowsForward ? top : top + blocks * blockKernel.blockRows - 1;
        for (int32_t s = 0; s < strips; ++s) {
            const int32_t n = columnsForward ? s : strips - 1 - s;
            const int32_t a = n * 16;
            TransposedStrip strip{};
            strip.columns = n < wide ? 16 : 8;
            for (int32_t j = 0; j < strip.columns; ++j) {
                strip.rows[j] = walk.first + (a + j) * walk.perColumn + firstB * walk.perRow;
            }
            strip.out = job.origin + firstB * pitch + ptrdiff_t{a} * 4;
            strip.pitch = pitch;
            strip.blocks = blocks;
            strip.alphaFill = job.alphaFill;
            (kRowsForward ? blockKernel.forward : blockKernel.backward)(strip);
        }
    };
    const StripKernel& narrow = Sse2StripKernel();
    for (int32_t band = 0; band < job.height; band += kBandRows) {
        const int32_t bandEnd = std::min(job.height, band + kBandRows);
        if (!columnsForward) {
            copyRest(band, bandEnd);  // the rightmost columns read the lowest texel rows
        }
        // The band's rows in the kernel's blocks, what is left of them in
        // blocks of four, and the last few pixel by pixel.
        const int32_t blocks = (bandEnd - band) / kernel.blockRows;
        const int32_t blockEnd = band + blocks * kernel.blockRows;
        copyBlocks(kernel, band, blocks);
        const int32_t narrowBlocks = (bandEnd - blockEnd) / narrow.blockRows;
        copyBlocks(narrow, blockEnd, narrowBlocks);
        for (int32_t b = blockEnd + narrowBlocks * narrow.blockRows; b < bandEnd; ++b) {
            for (int32_t a = 0; a < stripEnd; ++a) {
                copyPixel(a, b);
            }
        }
        if (columnsForward) {
            copyRest(band, bandEnd);
        }
    }
}

// Target rows [height * part / parts, height * (part + 1) / parts) of a job.
template <void (*kCopy)(const CopyJob&)>
void CopyPart(void* context, uint32_t part, uint32_t parts) {
    const CopyJob& job = *static_cast<const CopyJob*>(context);
    const int32_t first = static_cast<int32_t>(int64_t{job.height} * part / parts);
    const int32_t end = static_cast<int32_t>(int64_t{job.height} * (part + 1) / parts);
    CopyJob band = job;
    band.walk.first += first * job.walk.perRow;
    band.origin += first * job.pitch;
    band.height = end - first;
    kCopy(band);
}

template <void (*kCopy)(const CopyJob&)>
void Copy(CopyJob& job) {
    if (Bytes(job.width, job.height) < kSplitBytes) {
        kCopy(job);
        return;
    }
    const uint32_t parts =
        std::min({kSplitParts, job.scratch.workers.Concurrency(), static_cast<uint32_t>(job.height)});
    job.scratch.workers.Run(&CopyPart<kCopy>, &job, parts);
}

}  // namespace

void DrawTexelRows(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch) {
    CopyJob job = MakeJob(call, plan, scratch);
    if (plan.output == OutputMode::SourceOver) {
        BlendCopy(job);
    } else {
        Copy<CopyRows>(job);
    }
}

void CopyPixelRow(const uint8_t* from, uint8_t* to, uint32_t pixels, uint32_t alphaFill) {
    CopyForwardRow(from, to, static_cast<int32_t>(pixels), alphaFill);
}

void DrawTexelColumns(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch) {
    CopyJob job = MakeJob(call, plan, scratch);
    if (plan.output == OutputMode::SourceOver) {
        BlendCopy(job);
    } else if (job.walk.perRow > 0) {
        Copy<CopyColumns<true>>(job);
    } else {
        Copy<CopyColumns<false>>(job);
    }
}

}  // namespace platform::raster
