#include "SimulatedWindow.h"

#include <algorithm>
#include <cstring>

namespace platform::sim {

// What the Win32 layer owns: its destruction is the native window's.
class SimulatedWindowLease : public IHostWindow {
public:
    explicit SimulatedWindowLease(std::shared_ptr<SimulatedWindow> window) : window_(std::move(window)) {}
    ~SimulatedWindowLease() override { window_->MarkDestroyed(); }

    void SetSink(IHostWindowSink* sink) override { window_->SetSink(sink); }
    void Show(bool show) override { window_->Show(show); }
    void GetClientSize(uint32_t& width, uint32_t& height) override { window_->GetClientSize(width, height); }
    void SetClientSize(uint32_t width, uint32_t height) override { window_->SetClientSize(width, height); }
    bool IsVisible() override { return window_->IsVisible(); }
    void Pump() override { window_->Pump(); }
    void FollowToolkit(uint32_t width, uint32_t height, bool shown) override {
        window_->FollowToolkit(width, height, shown);
    }
    void Present(const ConstPixelBlock& image) override { window_->Present(image); }
    bool OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage) override {
        return window_->OfferStorage(width, height, storage);
    }
    bool PresentStored(uint64_t generation, uint32_t index, const RECT* changed, uint32_t changedCount,
                       uint32_t& next) override {
        return window_->PresentStored(generation, index, changed, changedCount, next);
    }
    void WaitForVerticalBlank() override { window_->WaitForVerticalBlank(); }

    const std::shared_ptr<SimulatedWindow>& Window() const { return window_; }

private:
    const std::shared_ptr<SimulatedWindow> window_;
};

SimulatedWindow::SimulatedWindow(const HostWindowParams& params, uintptr_t nativeHandle)
    : title_(params.title),
      icon_(params.icon),
      x_(params.x),
      y_(params.y),
      nativeHandle_(nativeHandle),
      shown_(nativeHandle != 0),  // a toolkit's window is already on screen
      clientWidth_(params.clientWidth),
      clientHeight_(params.clientHeight) {}

std::unique_ptr<IHostWindow> SimulatedWindow::Lease(std::shared_ptr<SimulatedWindow> window) {
    return std::make_unique<SimulatedWindowLease>(std::move(window));
}

std::shared_ptr<SimulatedWindow> SimulatedWindow::Behind(const IHostWindow* hostWindow) {
    if (auto* lease = dynamic_cast<const SimulatedWindowLease*>(hostWindow)) return lease->Window();
    return nullptr;
}

void SimulatedWindow::SetSink(IHostWindowSink* sink) { sink_ = sink; }

void SimulatedWindow::Show(bool show) { shown_ = show; }

void SimulatedWindow::GetClientSize(uint32_t& width, uint32_t& height) {
    std::lock_guard lock(mutex_);
    width = clientWidth_;
    height = clientHeight_;
}

void SimulatedWindow::SetClientSize(uint32_t width, uint32_t height) { Resize(width, height); }

bool SimulatedWindow::IsVisible() { return VisibleNow(); }

void SimulatedWindow::FollowToolkit(uint32_t width, uint32_t height, bool shown) {
    uint32_t currentWidth = 0;
    uint32_t currentHeight = 0;
    GetClientSize(currentWidth, currentHeight);
    if (currentWidth != width || currentHeight != height) Resize(width, height);
    Show(shown);
    // Delivered now rather than on the next pump, so that the size and
    // visibility are current before the toolkit's own messages that follow.
    Pump();
}

bool SimulatedWindow::VisibleNow() const { return shown_ && !minimized_ && !covered_ && !destroyed_; }

void SimulatedWindow::Pump() {
    // One event at a time, so that a window procedure that pumps again from
    // inside a notice simply carries on with the next one. Events queued by
    // the notices themselves wait for the next Pump.
    size_t pending;
    {
        std::lock_guard lock(mutex_);
        pending = events_.size();
    }
    for (; pending > 0; --pending) {
        Event event;
        {
            std::lock_guard lock(mutex_);
            if (events_.empty()) break;
            event = events_.front();
            events_.erase(events_.begin());
            if (event.kind == Event::Kind::Resize) {
                clientWidth_ = event.width;
                clientHeight_ = event.height;
            }
        }
        if (!Deliver(event)) return;
    }
    const bool visible = VisibleNow();
    if (visible != deliveredVisible_) {
        deliveredVisible_ = visible;
        if (IHostWindowSink* sink = sink_.load()) sink->OnVisibilityChanged(visible);
    }
}

bool SimulatedWindow::Deliver(const Event& event) {
    // Read the sink for every notice: the previous one may have destroyed
    // the window, which detaches it.
    IHostWindowSink* sink = sink_.load();
    if (sink == nullptr) return false;
    switch (event.kind) {
        case Event::Kind::Resize:
            sink->OnClientResized(event.width, event.height);
            break;
        case Event::Kind::Close:
            sink->OnCloseRequested();
            break;
        case Event::Kind::Destroyed:
            destroyed_ = true;
            sink->OnDestroyed();
            break;
        case Event::Kind::Input:
            sink->OnInput(event.message, event.wParam, event.lParam);
            break;
    }
    return true;
}

void SimulatedWindow::Present(const ConstPixelBlock& image) {
    if (image.data == nullptr || image.rowPitch < uint64_t(image.width) * 4) return;
    std::lock_guard lock(imageMutex_);
    Record(image.data, image.rowPitch, image.width, image.height);
}

bool SimulatedWindow::OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage) {
    std::lock_guard lock(imageMutex_);
    if (!offersStorage_ || width == 0 || height == 0) return false;
    constexpr size_t kBuffers = 3;
    const size_t bytes = size_t{width} * height * 4;
    ++generation_;
    storageWidth_ = width;
    storageHeight_ = height;
    storage_.clear();
    handedOver_.assign(kBuffers, std::vector<uint8_t>());
    storage.buffers.clear();
    for (size_t i = 0; i < kBuffers; ++i) {
        // Not zero: a caller that counts on fresh buffers being black shows.
        auto buffer = std::make_shared<std::vector<uint8_t>>(bytes, uint8_t{0x5A});
        handedOver_[i] = *buffer;
        storage.buffers.push_back(SharedPixelBlock{PixelBlock{buffer->data(), width * 4, width, height}, buffer});
        storage_.push_back(std::move(buffer));
    }
    storage.generation = generation_;
    return true;
}

bool SimulatedWindow::PresentStored(uint64_t generation, uint32_t index, const RECT* changed, uint32_t changedCount,
                                    uint32_t& next) {
    uint32_t clientWidth = 0;
    uint32_t clientHeight = 0;
    GetClientSize(clientWidth, clientHeight);
    std::lock_guard lock(imageMutex_);
    if (!offersStorage_ || generation != generation_ || index >= storage_.size() || clientWidth != storageWidth_ ||
        clientHeight != storageHeight_) {
        return false;
    }
    const std::vector<uint8_t>& buffer = *storage_[index];
    std::vector<uint8_t>& before = handedOver_[index];
    const uint32_t rowBytes = storageWidth_ * 4;
    const auto inside = [&](uint32_t x, uint32_t y) {
        return changed == nullptr || std::any_of(changed, changed + changedCount, [&](const RECT& r) {
                   return LONG(x) >= r.left && LONG(x) < r.right && LONG(y) >= r.top && LONG(y) < r.bottom;
               });
    };
    for (uint32_t y = 0; y < storageHeight_; ++y) {
        const size_t row = size_t{y} * rowBytes;
        if (std::memcmp(buffer.data() + row, before.data() + row, rowBytes) == 0) continue;
        for (uint32_t x = 0; x < storageWidth_; ++x) {
            if (std::memcmp(buffer.data() + row + x * 4, before.data() + row + x * 4, 4) != 0 && !inside(x, y)) {
                ++storedHintMisses_;
            }
        }
    }
    before = buffer;
    const bool unchanged = image_.width == storageWidth_ && image_.height == storageHeight_ &&
                           image_.pixels == buffer;
    if (unchanged) {
        ++storedSkips_;
        next = index;
        return true;
    }
    Record(buffer.data(), rowBytes, storageWidth_, storageHeight_);
    ++storedPresents_;
    next = (index + 1) % static_cast<uint32_t>(storage_.size());
    return true;
}

void SimulatedWindow::Record(const uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height) {
    const size_t rowBytes = size_t(width) * 4;
    image_.width = width;
    image_.height = height;
    image_.pixels.resize(rowBytes * height);  // keeps its capacity between frames
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(image_.pixels.data() + y * rowBytes, pixels + size_t(y) * pitch, rowBytes);
    }
    ++presentCount_;
}

void SimulatedWindow::WaitForVerticalBlank() { ++verticalBlankWaits_; }

void SimulatedWindow::Queue(const Event& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
}

void SimulatedWindow::Resize(uint32_t width, uint32_t height) {
    Queue(Event{Event::Kind::Resize, width, height});
}

void SimulatedWindow::RequestClose() { Queue(Event{Event::Kind::Close}); }

void SimulatedWindow::DestroyFromOutside() { Queue(Event{Event::Kind::Destroyed}); }

void SimulatedWindow::SendInput(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Queue(Event{Event::Kind::Input, 0, 0, message, wParam, lParam});
}

void SimulatedWindow::SetMinimized(bool minimized) { minimized_ = minimized; }

void SimulatedWindow::SetCovered(bool covered) { covered_ = covered; }

void SimulatedWindow::SetOffersStorage(bool offers) {
    std::lock_guard lock(imageMutex_);
    offersStorage_ = offers;
}

uint64_t SimulatedWindow::StoredPresents() const {
    std::lock_guard lock(imageMutex_);
    return storedPresents_;
}

uint64_t SimulatedWindow::StoredSkips() const {
    std::lock_guard lock(imageMutex_);
    return storedSkips_;
}

uint64_t SimulatedWindow::StoredHintMisses() const {
    std::lock_guard lock(imageMutex_);
    return storedHintMisses_;
}

void SimulatedWindow::MarkDestroyed() {
    sink_ = nullptr;
    shown_ = false;
    destroyed_ = true;
}

uint64_t SimulatedWindow::PresentCount() const {
    std::lock_guard lock(imageMutex_);
    return presentCount_;
}

SimulatedWindow::Image SimulatedWindow::LastPresented() const {
    std::lock_guard lock(imageMutex_);
    return image_;
}

uint32_t SimulatedWindow::PresentedPixel(uint32_t x, uint32_t y) const {
    std::lock_guard lock(imageMutex_);
    if (x >= image_.width || y >= image_.height) return 0;
    const uint8_t* p = image_.pixels.data() + (size_t(y) * image_.width + x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace platform::sim
