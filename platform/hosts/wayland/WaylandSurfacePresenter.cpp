#include "WaylandSurfacePresenter.h"

#include <algorithm>
#include <cstring>

#include "WaylandProtocols.h"

#include "hosts/toolkit/ImageScale.h"

namespace platform::wayland {

namespace {

// Past this many remembered rectangles a buffer is copied whole on reuse.
constexpr size_t kMaxStaleRects = 64;

}  // namespace

bool WaylandSurfacePresenter::Resize(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return false;
    if (width == width_ && height == height_) return true;
    width_ = width;
    height_ = height;
    shadow_.assign(size_t{width} * height * 4, 0);
    for (size_t i = 3; i < shadow_.size(); i += 4) shadow_[i] = 0xFF;
    for (Buffer& buffer : buffers_) {
        buffer.shm.reset();
        buffer.stale.clear();
        buffer.allStale = true;
    }
    return true;
}

void WaylandSurfacePresenter::TakeChangedRows(const uint8_t* pixels, uint32_t pitch, const RECT& rect) {
    const size_t bytes = size_t(rect.right - rect.left) * 4;
    LONG bandTop = -1;
    for (LONG y = rect.top; y <= rect.bottom; ++y) {
        bool differs = false;
        if (y < rect.bottom) {
            const uint8_t* from = pixels + size_t(y) * pitch + size_t(rect.left) * 4;
            uint8_t* to = shadow_.data() + (size_t(y) * width_ + size_t(rect.left)) * 4;
            differs = std::memcmp(from, to, bytes) != 0;
            if (differs) std::memcpy(to, from, bytes);
        }
        if (differs && bandTop < 0) bandTop = y;
        if (!differs && bandTop >= 0) {
            damage_.push_back(RECT{rect.left, bandTop, rect.right, y});
            bandTop = -1;
        }
    }
}

WaylandSurfacePresenter::Buffer* WaylandSurfacePresenter::FreeBuffer() {
    for (Buffer& buffer : buffers_) {
        if (buffer.shm && !buffer.shm->Busy()) return &buffer;
    }
    for (Buffer& buffer : buffers_) {
        if (!buffer.shm) {
            buffer.shm = WaylandShmBuffer::Create(shm_, width_, height_, width_ * 4, WL_SHM_FORMAT_XRGB8888);
            buffer.allStale = true;
            buffer.stale.clear();
            return buffer.shm ? &buffer : nullptr;
        }
    }
    return nullptr;  // the compositor holds them all; the shadow keeps the change for later
}

bool WaylandSurfacePresenter::Commit() {
    for (Buffer& buffer : buffers_) {
        if (buffer.allStale) continue;
        if (buffer.stale.size() + damage_.size() > kMaxStaleRects) {
            buffer.allStale = true;
            buffer.stale.clear();
        } else {
            buffer.stale.insert(buffer.stale.end(), damage_.begin(), damage_.end());
        }
    }
    Buffer* buffer = FreeBuffer();
    uncommitted_ = buffer == nullptr;
    if (buffer == nullptr) return false;
    const size_t rowBytes = size_t{width_} * 4;
    uint8_t* target = buffer->shm->Pixels();
    if (buffer->allStale) {
        std::memcpy(target, shadow_.data(), rowBytes * height_);
    } else {
        for (const RECT& rect : buffer->stale) {
            const size_t bytes = size_t(rect.right - rect.left) * 4;
            for (LONG y = rect.top; y < rect.bottom; ++y) {
                const size_t offset = size_t(y) * rowBytes + size_t(rect.left) * 4;
                std::memcpy(target + offset, shadow_.data() + offset, bytes);
            }
        }
    }
    buffer->allStale = false;
    buffer->stale.clear();
    wl_surface_attach(surface_, buffer->shm->Get(), 0, 0);
    for (const RECT& rect : damage_) {
        wl_surface_damage_buffer(surface_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    buffer->shm->MarkBusy();
    ++commits_;
    return true;
}

bool WaylandSurfacePresenter::Present(const ConstPixelBlock& image, uint32_t surfaceWidth, uint32_t surfaceHeight,
                                      const RECT* changed, uint32_t changedCount) {
    const bool resized = surfaceWidth != width_ || surfaceHeight != height_;
    if (!Resize(surfaceWidth, surfaceHeight) || image.data == nullptr) return false;
    if (!uncommitted_) damage_.clear();
    const RECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    if (image.width != width_ || image.height != height_) {
        scaled_.resize(size_t{width_} * height_ * 4);
        toolkit::ScaleImage(toolkit::SourceImage{image}, PixelBlock{scaled_.data(), width_ * 4, width_, height_},
                            scaleColumns_);
        TakeChangedRows(scaled_.data(), width_ * 4, whole);
    } else if (changed == nullptr || resized) {
        TakeChangedRows(image.data, image.rowPitch, whole);
    } else {
        for (uint32_t i = 0; i < changedCount; ++i) {
            const RECT rect{std::max<LONG>(changed[i].left, 0), std::max<LONG>(changed[i].top, 0),
                            std::min<LONG>(changed[i].right, whole.right),
                            std::min<LONG>(changed[i].bottom, whole.bottom)};
            if (rect.right > rect.left && rect.bottom > rect.top) TakeChangedRows(image.data, image.rowPitch, rect);
        }
    }
    // A new size must be shown even when its picture is black.
    if (resized) damage_.assign(1, whole);
    if (damage_.empty()) return false;
    return Commit();
}

bool WaylandSurfacePresenter::Repaint(uint32_t surfaceWidth, uint32_t surfaceHeight) {
    if (!Resize(surfaceWidth, surfaceHeight)) return false;
    damage_.assign(1, RECT{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)});
    return Commit();
}

}  // namespace platform::wayland
