#include "CursorMetadata.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <spa/buffer/meta.h>

#include "StreamFormat.h"
#include "hosts/toolkit/OpaqueBgra.h"

namespace platform::portal {

bool CursorMetadata::TakeBitmap(const uint8_t* base, uint32_t available, uint32_t offset, HostFrame& frame) {
    if (offset < sizeof(spa_meta_cursor) || offset > available || available - offset < sizeof(spa_meta_bitmap)) {
        return false;
    }
    spa_meta_bitmap bitmap;
    std::memcpy(&bitmap, base + offset, sizeof bitmap);
    if (bitmap.format == 0) return false;  // no new image
    if (bitmap.offset == 0) {
        // The pointer has no image: it does not show.
        const bool changed = hasImage_;
        hasImage_ = false;
        return changed;
    }
    toolkit::ByteOrder order{};
    bool hasAlpha = false;
    const uint32_t width = bitmap.size.width;
    const uint32_t height = bitmap.size.height;
    if (!OrderOf(bitmap.format, order, hasAlpha) || width == 0 || height == 0 || width > kMaxCursorSide ||
        height > kMaxCursorSide || bitmap.stride < static_cast<int32_t>(width * 4) ||
        bitmap.offset < sizeof(spa_meta_bitmap)) {
        return false;
    }
    const uint64_t needed = uint64_t{bitmap.offset} + uint64_t(bitmap.stride) * (height - 1) + uint64_t{width} * 4;
    if (needed > available - offset) return false;

    const uint8_t* pixels = base + offset + bitmap.offset;
    HostPointerShape& shape = frame.shape;
    shape.bytes.resize(size_t{width} * height * 4);
    const toolkit::SourceImage source{pixels, static_cast<uint32_t>(bitmap.stride), width, height, order};
    const PixelBlock target{shape.bytes.data(), width * 4, width, height};
    toolkit::CopyOpaque(source, RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}, target);
    // The copy makes pixels opaque; put the pointer's own alpha back.
    const uint8_t alphaAt = order == toolkit::ByteOrder::XRGB || order == toolkit::ByteOrder::XBGR ? 0 : 3;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t alpha = hasAlpha ? pixels[size_t(y) * bitmap.stride + x * 4 + alphaAt] : 0xFF;
            shape.bytes[(size_t(y) * width + x) * 4 + 3] = alpha;
        }
    }
    shape.info.Type = DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR;
    shape.info.Width = width;
    shape.info.Height = height;
    shape.info.Pitch = width * 4;
    shape.info.HotSpot = POINT{hotspotX_, hotspotY_};
    frame.shapeChanged = true;
    hasImage_ = true;
    return true;
}

bool CursorMetadata::Take(const spa_buffer& buffer, uint32_t frameWidth, uint32_t frameHeight, HostFrame& frame) {
    spa_meta* meta = spa_buffer_find_meta(&buffer, SPA_META_Cursor);
    if (meta == nullptr || meta->data == nullptr || meta->size < sizeof(spa_meta_cursor)) return false;
    const auto* base = static_cast<const uint8_t*>(meta->data);
    spa_meta_cursor cursor;
    std::memcpy(&cursor, base, sizeof cursor);
    if (cursor.id == 0) return false;  // nothing new

    bool changed = !known_;
    known_ = true;
    if (cursor.bitmap_offset != 0) {
        const int32_t oldX = hotspotX_;
        const int32_t oldY = hotspotY_;
        hotspotX_ = cursor.hotspot.x;
        hotspotY_ = cursor.hotspot.y;
        if (TakeBitmap(base, meta->size, cursor.bitmap_offset, frame)) {
            changed = true;
        } else {
            hotspotX_ = oldX;
            hotspotY_ = oldY;
        }
    }
    if (cursor.position.x != hotX_ || cursor.position.y != hotY_) changed = true;
    hotX_ = cursor.position.x;
    hotY_ = cursor.position.y;
    // A pointer on another output is reported outside this one's frame.
    const bool visible = hasImage_ && hotX_ >= 0 && hotY_ >= 0 && hotX_ < static_cast<int32_t>(frameWidth) &&
                         hotY_ < static_cast<int32_t>(frameHeight);
    if (visible != visible_) changed = true;
    visible_ = visible;
    if (!changed) return false;
    // The peer's numbers may be anything: their difference is kept in range.
    const auto corner = [](int32_t hot, int32_t spot) {
        return static_cast<LONG>(std::clamp<int64_t>(int64_t{hot} - spot, INT32_MIN, INT32_MAX));
    };
    frame.pointer.Position = POINT{corner(hotX_, hotspotX_), corner(hotY_, hotspotY_)};
    frame.pointer.Visible = visible_ ? TRUE : FALSE;
    return true;
}

}  // namespace platform::portal
