// What we ask of a screen-cast stream: raw 32-bit video in any of the byte
// orders we can copy, shared-memory buffers, and the header, damage and
// cursor metadata.
#pragma once

#include <cstdint>

#include <spa/pod/builder.h>
#include <spa/pod/pod.h>

#include "hosts/toolkit/SourceImage.h"

namespace platform::portal {

struct StreamFormat {
    uint32_t width = 0;
    uint32_t height = 0;
    toolkit::ByteOrder order = toolkit::ByteOrder::BGRX;
};

// The largest cursor image we take from the metadata, and so the largest
// cursor metadata we agree to: compositors ask for room of their own choosing
// (mutter a fixed 384x384, its largest cursor, 96, at scale 4), and an
// Xcursor theme goes up to 256 pixels, which at scale 4 is 1024. Room for
// that is 4 MiB per buffer, held only when a compositor asks for it.
constexpr uint32_t kMaxCursorSide = 1024;

// The EnumFormat parameter of a stream connection.
const spa_pod* BuildFormatOffer(spa_pod_builder& builder);
// The Buffers and Meta parameters once `format` is agreed; returns how many
// of `params` it filled (at most 4).
uint32_t BuildBufferParams(spa_pod_builder& builder, const StreamFormat& format, const spa_pod* params[4]);
// False when `param` is not raw video of a size and order we take.
bool ReadStreamFormat(const spa_pod* param, StreamFormat& format);
// The byte order of a video format, for cursor bitmaps too; false when we
// cannot copy it.
bool OrderOf(uint32_t videoFormat, toolkit::ByteOrder& order, bool& hasAlpha);

}  // namespace platform::portal
