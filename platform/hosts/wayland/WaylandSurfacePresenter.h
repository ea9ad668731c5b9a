// Puts presented images on one xdg-shell surface through shared-memory
// buffers. A shadow of what the surface shows decides which rows really
// changed: only those are copied and sent as buffer damage, and an image
// equal to the one on screen is not committed at all. The window is part of
// the desktop it mirrors, so every needless commit would come back as a new
// desktop change. Each buffer remembers what changed since it was last
// written, so reusing one copies only that. Or the caller draws straight into
// the three buffers, offered to it, and hands them over by index: then what
// it drew is compared with the buffer shown last, which stands for the
// shadow, and nothing is copied at all.
// The caller holds the window's lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <windows.h>

#include "WaylandShmBuffer.h"
#include "pixels/PixelBlock.h"
#include "seam/HostWindows.h"

struct wl_shm;
struct wl_surface;

namespace platform::wayland {

class WaylandSurfacePresenter {
public:
    WaylandSurfacePresenter(wl_shm* shm, wl_surface* surface) : shm_(shm), surface_(surface) {}

    // Shows `image` (scaled to the surface size when the sizes differ);
    // `changed` (null: unknown) bounds what differs from the previous image
    // of the same size. False when nothing had to be committed.
    bool Present(const ConstPixelBlock& image, uint32_t surfaceWidth, uint32_t surfaceHeight, const RECT* changed,
                 uint32_t changedCount);
    // Commits what the surface showed last (black at first), at its size.
    bool Repaint(uint32_t surfaceWidth, uint32_t surfaceHeight);
    // The buffers, of the surface's size in buffer pixels, for the caller to
    // draw into (see IHostWindow::OfferStorage); any copying Present, or a
    // new size, takes them back.
    bool OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage);
    // Shows offered buffer `index` (see IHostWindow::PresentStored).
    // `committed` says whether it had to be committed; `next` is the buffer
    // after it, which may still be the compositor's (see StoredBusy).
    bool PresentStored(uint64_t generation, uint32_t index, const RECT* changed, uint32_t changedCount,
                       uint32_t surfaceWidth, uint32_t surfaceHeight, uint32_t& next, bool& committed);
    bool StoredBusy(uint32_t index) const;

    uint64_t CommitCount() const { return commits_; }
    // The damage the last commit gave the compositor.
    const std::vector<RECT>& CommittedDamage() const { return committedDamage_; }

private:
    struct Buffer {
        std::unique_ptr<WaylandShmBuffer> shm;
        std::vector<RECT> stale;  // differs from the shadow here
        bool allStale = true;
    };

    bool Resize(uint32_t width, uint32_t height);
    // Drops every buffer (offered ones with them), to be made again on use.
    void DropBuffers();
    // Compares `rect` of the image with `shown` (the shadow, or the offered
    // buffer on screen) and takes the rows that differ into damage_ (and
    // into the shadow, when it is the shadow): bands of neighbouring rows,
    // each as wide as what differs in it, so that the compositor repaints
    // and its screen copies report no more than that.
    void TakeChangedRows(const uint8_t* pixels, uint32_t pitch, const RECT& rect, uint8_t* shown);
    Buffer* FreeBuffer();
    // Marks damage_ stale in every buffer but `shown`.
    void AddStale(const Buffer* shown);
    void Attach(Buffer& buffer);
    bool Commit();

    wl_shm* shm_;
    wl_surface* surface_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint8_t> shadow_;  // what the surface shows, B8G8R8A8
    std::vector<uint8_t> scaled_;  // an image scaled to the surface
    std::vector<uint32_t> scaleColumns_;
    std::vector<RECT> damage_;     // rows taken since the last commit
    bool uncommitted_ = false;     // damage_ still waits for a free buffer
    std::array<Buffer, 3> buffers_;
    bool offered_ = false;     // the buffers are the caller's to draw into
    uint64_t generation_ = 0;  // of the offered buffers
    int lastShown_ = -1;       // the offered buffer committed last
    bool newSize_ = false;     // the surface has not been committed at this size
    uint64_t commits_ = 0;
    std::vector<RECT> committedDamage_;
};

}  // namespace platform::wayland
