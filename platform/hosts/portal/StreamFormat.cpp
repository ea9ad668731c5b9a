#include "StreamFormat.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>

namespace platform::portal {

namespace {

constexpr uint32_t kMaxSide = 16384;
constexpr uint32_t kMaxDamageRegions = 32;

uint32_t CursorMetaSize(uint32_t side) {
    return sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + side * side * 4;
}

}  // namespace

bool OrderOf(uint32_t videoFormat, toolkit::ByteOrder& order, bool& hasAlpha) {
    switch (videoFormat) {
        case SPA_VIDEO_FORMAT_BGRx: order = toolkit::ByteOrder::BGRX; hasAlpha = false; return true;
        case SPA_VIDEO_FORMAT_BGRA: order = toolkit::ByteOrder::BGRX; hasAlpha = true; return true;
        case SPA_VIDEO_FORMAT_RGBx: order = toolkit::ByteOrder::RGBX; hasAlpha = false; return true;
        case SPA_VIDEO_FORMAT_RGBA: order = toolkit::ByteOrder::RGBX; hasAlpha = true; return true;
        case SPA_VIDEO_FORMAT_xRGB: order = toolkit::ByteOrder::XRGB; hasAlpha = false; return true;
        case SPA_VIDEO_FORMAT_ARGB: order = toolkit::ByteOrder::XRGB; hasAlpha = true; return true;
        case SPA_VIDEO_FORMAT_xBGR: order = toolkit::ByteOrder::XBGR; hasAlpha = false; return true;
        case SPA_VIDEO_FORMAT_ABGR: order = toolkit::ByteOrder::XBGR; hasAlpha = true; return true;
        default: return false;
    }
}

const spa_pod* BuildFormatOffer(spa_pod_builder& builder) {
    spa_rectangle defaultSize{1920, 1080};
    spa_rectangle minSize{1, 1};
    spa_rectangle maxSize{kMaxSide, kMaxSide};
    spa_fraction defaultRate{60, 1};
    spa_fraction minRate{0, 1};
    spa_fraction maxRate{1000, 1};
    // Orders without alpha first: the desktop is opaque.
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
        SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx,
                               SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_ABGR),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate)));
}

uint32_t BuildBufferParams(spa_pod_builder& builder, const StreamFormat& format, const spa_pod* params[4]) {
    const auto stride = static_cast<int32_t>(format.width * 4);
    const auto size = static_cast<int32_t>(uint64_t{format.width} * 4 * format.height);
    // Shared memory only: a DMA-BUF would need a mapping we cannot count on.
    const int dataTypes = (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr);
    uint32_t n = 0;
    params[n++] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
        SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 16),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_size, SPA_POD_Int(size),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(dataTypes)));
    params[n++] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
        SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
    params[n++] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
        SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoDamage),
        SPA_PARAM_META_size,
        SPA_POD_CHOICE_RANGE_Int(sizeof(spa_meta_region) * kMaxDamageRegions, sizeof(spa_meta_region) * 1,
                                 sizeof(spa_meta_region) * kMaxDamageRegions)));
    params[n++] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
        SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
        SPA_PARAM_META_size,
        SPA_POD_CHOICE_RANGE_Int(CursorMetaSize(64), CursorMetaSize(1), CursorMetaSize(kMaxCursorSide))));
    return n;
}

bool ReadStreamFormat(const spa_pod* param, StreamFormat& format) {
    uint32_t mediaType = 0;
    uint32_t mediaSubtype = 0;
    if (param == nullptr || spa_format_parse(param, &mediaType, &mediaSubtype) < 0) return false;
    if (mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw) return false;
    spa_video_info_raw raw{};
    if (spa_format_video_raw_parse(param, &raw) < 0) return false;
    bool hasAlpha = false;
    if (!OrderOf(raw.format, format.order, hasAlpha)) return false;
    if (raw.size.width == 0 || raw.size.height == 0 || raw.size.width > kMaxSide || raw.size.height > kMaxSide) {
        return false;
    }
    format.width = raw.size.width;
    format.height = raw.size.height;
    return true;
}

}  // namespace platform::portal
