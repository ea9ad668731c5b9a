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

// The largest cursor image we take from the metadata.
constexpr uint32_t kMaxCursorSide = 256;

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
