// An in-memory native window of the simulated host. The Win32 layer drives
// it through IHostWindow; a test plays the window manager and the user
// (resizing, closing, minimising, covering, input) and reads back exactly
// what the window shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "seam/Host.h"

namespace platform::sim {

class SimulatedWindow : public IHostWindow {
public:
    struct Image {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> pixels;  // B8G8R8A8, rows of width * 4 bytes
    };

    explicit SimulatedWindow(const HostWindowParams& params, uintptr_t nativeHandle = 0);

    // The host hands out a lease that forwards to the window; destroying the
    // lease is the native window's destruction. Tests keep the window itself.
    static std::unique_ptr<IHostWindow> Lease(std::shared_ptr<SimulatedWindow> window);
    // The window behind a lease (or the window itself); null for other objects.
    static std::shared_ptr<SimulatedWindow> Behind(const IHostWindow* hostWindow);

    // ---- IHostWindow (the owning thread)
    void SetSink(IHostWindowSink* sink) override;
    void Show(bool show) override;
    void GetClientSize(uint32_t& width, uint32_t& height) override;
    // Granted as asked, delivered like a user's resize on the next Pump.
    void SetClientSize(uint32_t width, uint32_t height) override;
    bool IsVisible() override;
    void Pump() override;
    // The toolkit's size and visibility become the window's, told to the sink at once.
    void FollowToolkit(uint32_t width, uint32_t height, bool shown) override;
    void Present(const ConstPixelBlock& image) override;
    // With SetOffersStorage(true): three buffers, which show as Present
    // shows, except that an image equal to the one shown is skipped.
    bool OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage) override;
    bool PresentStored(uint64_t generation, uint32_t index, const RECT* changed, uint32_t changedCount,
                       uint32_t& next) override;
    void WaitForVerticalBlank() override;

    // ---- test controls (any thread); each takes effect on the next Pump
    void Resize(uint32_t width, uint32_t height);
    void RequestClose();
    // Another client destroys the native window.
    void DestroyFromOutside();
    void SendInput(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void SetMinimized(bool minimized);
    void SetCovered(bool covered);
    // Whether OfferStorage offers buffers from now on (it does not by
    // default); turning it off also refuses the buffers offered before.
    void SetOffersStorage(bool offers);

    // ---- test observations (any thread)
    bool IsShown() const { return shown_; }
    bool IsDestroyed() const { return destroyed_; }
    const std::wstring& Title() const { return title_; }
    const std::shared_ptr<const HostWindowIcon>& Icon() const { return icon_; }
    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }
    uintptr_t NativeHandle() const { return nativeHandle_; }
    uint64_t PresentCount() const;
    Image LastPresented() const;
    // 0xAARRGGBB of the last presented image; 0 outside it.
    uint32_t PresentedPixel(uint32_t x, uint32_t y) const;
    uint64_t VerticalBlankWaits() const { return verticalBlankWaits_; }
    // Offered buffers shown, skipped as unchanged, and handed over with a
    // pixel changed outside the changes they were said to have.
    uint64_t StoredPresents() const;
    uint64_t StoredSkips() const;
    uint64_t StoredHintMisses() const;

private:
    friend class SimulatedWindowLease;

    struct Event {
        enum class Kind { Resize, Close, Destroyed, Input } kind = Kind::Close;
        uint32_t width = 0;  // Resize
        uint32_t height = 0;
        uint32_t message = 0;  // Input
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
    };

    void Queue(const Event& event);
    bool Deliver(const Event& event);
    void MarkDestroyed();
    bool VisibleNow() const;

    const std::wstring title_;
    const std::shared_ptr<const HostWindowIcon> icon_;
    const int32_t x_;
    const int32_t y_;
    const uintptr_t nativeHandle_;

    std::atomic<IHostWindowSink*> sink_{nullptr};
    std::atomic<bool> shown_;
    std::atomic<bool> minimized_{false};
    std::atomic<bool> covered_{false};
    std::atomic<bool> destroyed_{false};
    bool deliveredVisible_ = false;  // owning thread only
    std::atomic<uint64_t> verticalBlankWaits_{0};

    mutable std::mutex mutex_;  // guards the events and the client size
    std::vector<Event> events_;
    uint32_t clientWidth_;
    uint32_t clientHeight_;

    // Copies `pixels` into image_ (imageMutex_ held).
    void Record(const uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height);

    mutable std::mutex imageMutex_;  // guards the image and the offered buffers
    Image image_;
    uint64_t presentCount_ = 0;
    bool offersStorage_ = false;
    uint64_t generation_ = 0;
    uint32_t storageWidth_ = 0;
    uint32_t storageHeight_ = 0;
    std::vector<std::shared_ptr<std::vector<uint8_t>>> storage_;
    std::vector<std::vector<uint8_t>> handedOver_;  // each buffer as it was last handed over
    uint64_t storedPresents_ = 0;
    uint64_t storedSkips_ = 0;
    uint64_t storedHintMisses_ = 0;
};

}  // namespace platform::sim
