#include "WaylandSurfacePresenter.h"

#include <algorithm>
#include <cstring>

#include "WaylandProtocols.h"

#include "hosts/toolkit/ImageScale.h"

namespace platform::wayland {

namespace {

// Past this many remembered rectangles a buffer is copied whole on reuse.
constexpr size_t kMaxStaleRects = 64;

bool SamePixels(const uint8_t* a, const uint8_t* b, size_t pixels) { return std::memcmp(a, b, pixels * 4) == 0; }

// The first pixel of [0, count) where the rows differ; count where none does.
LONG FirstDifference(const uint8_t* a, const uint8_t* b, LONG count) {
    LONG x = 0;
    while (x + 4 <= count && SamePixels(a + size_t(x) * 4, b + size_t(x) * 4, 4)) x += 4;
    while (x < count && SamePixels(a + size_t(x) * 4, b + size_t(x) * 4, 1)) ++x;
    return x;
}

// One past the last pixel of [first, count) where the rows differ; `first`
// must be one.
LONG LastDifference(const uint8_t* a, const uint8_t* b, LONG first, LONG count) {
    LONG x = count;
    while (x - 4 > first && SamePixels(a + size_t(x - 4) * 4, b + size_t(x - 4) * 4, 4)) x -= 4;
    while (SamePixels(a + size_t(x - 1) * 4, b + size_t(x - 1) * 4, 1)) --x;
    return x;
}

}  // namespace

bool WaylandSurfacePresenter::Resize(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return false;
    if (width == width_ && height == height_) return true;
    width_ = width;
    height_ = height;
    shadow_.assign(size_t{width} * height * 4, 0);
    for (size_t i = 3; i < shadow_.size(); i += 4) shadow_[i] = 0xFF;
    lastShown_ = -1;  // a buffer of the old size has nothing for the new shadow
    DropBuffers();
    newSize_ = true;
    return true;
}

void WaylandSurfacePresenter::DropBuffers() {
    // While offered buffers are shown the one shown last stands for the
    // shadow, which is brought up to date only when they go.
    if (offered_ && lastShown_ >= 0) {
        std::memcpy(shadow_.data(), buffers_[static_cast<size_t>(lastShown_)].shm->Pixels(), shadow_.size());
    }
    // A buffer the compositor still holds stays valid to it: it keeps its
    // own reference to the memory.
    for (Buffer& buffer : buffers_) {
        buffer.shm.reset();
        buffer.stale.clear();
        buffer.allStale = true;
    }
    if (offered_) ++generation_;
    offered_ = false;
    lastShown_ = -1;
}

void WaylandSurfacePresenter::TakeChangedRows(const uint8_t* pixels, uint32_t pitch, const RECT& rect,
                                              uint8_t* shown) {
    const bool copies = shown == shadow_.data();
    LONG bandTop = -1;
    LONG bandLeft = rect.right;
    LONG bandRight = rect.left;
    for (LONG y = rect.top; y <= rect.bottom; ++y) {
        bool differs = false;
        if (y < rect.bottom) {
            const uint8_t* from = pixels + size_t(y) * pitch + size_t(rect.left) * 4;
            uint8_t* to = shown + (size_t(y) * width_ + size_t(rect.left)) * 4;
            const LONG count = rect.right - rect.left;
            // The differing pixels' span, from either end.
            const LONG first = FirstDifference(from, to, count);
            differs = first < count;
            if (differs) {
                const LONG last = LastDifference(from, to, first, count);
                bandLeft = std::min(bandLeft, rect.left + first);
                bandRight = std::max(bandRight, rect.left + last);
                if (copies) std::memcpy(to + size_t(first) * 4, from + size_t(first) * 4, size_t(last - first) * 4);
            }
        }
        if (differs && bandTop < 0) bandTop = y;
        if (!differs && bandTop >= 0) {
            damage_.push_back(RECT{bandLeft, bandTop, bandRight, y});
            bandTop = -1;
            bandLeft = rect.right;
            bandRight = rect.left;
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

void WaylandSurfacePresenter::AddStale(const Buffer* shown) {
    for (Buffer& buffer : buffers_) {
        if (buffer.allStale || &buffer == shown) continue;
        if (buffer.stale.size() + damage_.size() > kMaxStaleRects) {
            buffer.allStale = true;
            buffer.stale.clear();
        } else {
            buffer.stale.insert(buffer.stale.end(), damage_.begin(), damage_.end());
        }
    }
}

void WaylandSurfacePresenter::Attach(Buffer& buffer) {
    wl_surface_attach(surface_, buffer.shm->Get(), 0, 0);
    for (const RECT& rect : damage_) {
        wl_surface_damage_buffer(surface_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    buffer.shm->MarkBusy();
    newSize_ = false;
    ++commits_;
    committedDamage_ = damage_;
}

bool WaylandSurfacePresenter::Commit() {
    if (offered_) DropBuffers();
    AddStale(nullptr);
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
    Attach(*buffer);
    return true;
}

bool WaylandSurfacePresenter::Present(const ConstPixelBlock& image, uint32_t surfaceWidth, uint32_t surfaceHeight,
                                      const RECT* changed, uint32_t changedCount) {
    const bool resized = surfaceWidth != width_ || surfaceHeight != height_;
    if (!Resize(surfaceWidth, surfaceHeight) || image.data == nullptr) return false;
    // The caller's buffers are not ours to copy into.
    if (offered_) DropBuffers();
    if (!uncommitted_) damage_.clear();
    const RECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    if (image.width != width_ || image.height != height_) {
        scaled_.resize(size_t{width_} * height_ * 4);
        toolkit::ScaleImage(toolkit::SourceImage{image}, PixelBlock{scaled_.data(), width_ * 4, width_, height_},
                            scaleColumns_);
        TakeChangedRows(scaled_.data(), width_ * 4, whole, shadow_.data());
    } else if (changed == nullptr || resized) {
        TakeChangedRows(image.data, image.rowPitch, whole, shadow_.data());
    } else {
        for (uint32_t i = 0; i < changedCount; ++i) {
            const RECT rect{std::max<LONG>(changed[i].left, 0), std::max<LONG>(changed[i].top, 0),
                            std::min<LONG>(changed[i].right, whole.right),
                            std::min<LONG>(changed[i].bottom, whole.bottom)};
            if (rect.right > rect.left && rect.bottom > rect.top) {
                TakeChangedRows(image.data, image.rowPitch, rect, shadow_.data());
            }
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
    // The offered buffer shown last holds what the surface shows.
    if (offered_ && lastShown_ >= 0) {
        Attach(buffers_[static_cast<size_t>(lastShown_)]);
        uncommitted_ = false;
        return true;
    }
    return Commit();
}

bool WaylandSurfacePresenter::OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage) {
    storage.buffers.clear();
    if (width > 32767 || height > 32767 || !Resize(width, height)) return false;
    DropBuffers();
    for (Buffer& buffer : buffers_) {
        buffer.shm = WaylandShmBuffer::Create(shm_, width_, height_, width_ * 4, WL_SHM_FORMAT_XRGB8888);
        if (!buffer.shm) {
            DropBuffers();
            storage.buffers.clear();
            return false;
        }
        // What the caller draws first is compared with the shadow as a whole.
        buffer.allStale = true;
        storage.buffers.push_back(
            SharedPixelBlock{PixelBlock{buffer.shm->Pixels(), width_ * 4, width_, height_}, buffer.shm->Mapping()});
    }
    offered_ = true;
    uncommitted_ = false;
    storage.generation = ++generation_;
    return true;
}

bool WaylandSurfacePresenter::PresentStored(uint64_t generation, uint32_t index, const RECT* changed,
                                            uint32_t changedCount, uint32_t surfaceWidth, uint32_t surfaceHeight,
                                            uint32_t& next, bool& committed) {
    committed = false;
    if (!offered_ || generation != generation_ || index >= buffers_.size() || surfaceWidth != width_ ||
        surfaceHeight != height_) {
        return false;
    }
    Buffer& buffer = buffers_[index];
    const uint8_t* pixels = buffer.shm->Pixels();
    const uint32_t pitch = width_ * 4;
    const RECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    // The buffer differs from the image on screen where the caller drew and
    // where the surface changed since it last showed this buffer; the rest is
    // equal. That image is the buffer shown last, once there is one: nothing
    // needs copying to remember it.
    uint8_t* shown = lastShown_ >= 0 ? buffers_[static_cast<size_t>(lastShown_)].shm->Pixels() : shadow_.data();
    damage_.clear();
    if (changed == nullptr || buffer.allStale) {
        TakeChangedRows(pixels, pitch, whole, shown);
    } else {
        const auto take = [&](const RECT& area) {
            const RECT rect{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
                            std::min<LONG>(area.right, whole.right), std::min<LONG>(area.bottom, whole.bottom)};
            if (rect.right > rect.left && rect.bottom > rect.top) TakeChangedRows(pixels, pitch, rect, shown);
        };
        for (const RECT& rect : buffer.stale) take(rect);
        for (uint32_t i = 0; i < changedCount; ++i) take(changed[i]);
    }
    buffer.allStale = false;
    buffer.stale.clear();
    // A new size must be shown even when its picture is black.
    if (newSize_) damage_.assign(1, whole);
    if (damage_.empty()) {
        // Equal to the image on screen: drawn into again, as it is not shown.
        next = index;
        return true;
    }
    AddStale(&buffer);
    Attach(buffer);
    lastShown_ = static_cast<int>(index);
    committed = true;
    next = (index + 1) % static_cast<uint32_t>(buffers_.size());
    return true;
}

bool WaylandSurfacePresenter::StoredBusy(uint32_t index) const {
    return offered_ && index < buffers_.size() && buffers_[index].shm && buffers_[index].shm->Busy();
}

}  // namespace platform::wayland
