#include "KeyedMutex.h"

namespace platform::d3d11 {

HRESULT KeyedMutex::Acquire(const void* holder, uint64_t deviceId, UINT64 key,
                            std::optional<std::chrono::nanoseconds> timeout,
                            const std::atomic<HRESULT>& removedReason) {
    const auto removed = [&] { return removedReason.load(std::memory_order_acquire) != S_OK; };
    std::unique_lock lock(mutex_);
    if (held_ && holder_ == holder) return DXGI_ERROR_INVALID_CALL;
    const auto ready = [&] { return removed() || (!held_ && (abandoned_ || freeKey_ == key)); };
    if (!timeout) {
        changed_.wait(lock, ready);
    } else if (!changed_.wait_until(lock, std::chrono::steady_clock::now() + *timeout, ready)) {
        return static_cast<HRESULT>(WAIT_TIMEOUT);
    }
    if (removed()) return DXGI_ERROR_DEVICE_REMOVED;
    held_ = true;
    holder_ = holder;
    holderDevice_ = deviceId;
    holderThread_ = std::this_thread::get_id();
    if (abandoned_) {
        abandoned_ = false;
        return static_cast<HRESULT>(WAIT_ABANDONED);
    }
    return S_OK;
}

HRESULT KeyedMutex::Release(const void* holder, UINT64 key) {
    {
        std::lock_guard lock(mutex_);
        if (!held_ || holder_ != holder) return E_FAIL;
        held_ = false;
        holder_ = nullptr;
        freeKey_ = key;
    }
    changed_.notify_all();
    return S_OK;
}

void KeyedMutex::AbandonIfHeldBy(const void* holder) {
    {
        std::lock_guard lock(mutex_);
        if (!held_ || holder_ != holder) return;
        AbandonLocked();
    }
    changed_.notify_all();
}

void KeyedMutex::OnDeviceRemoved(uint64_t deviceId) {
    {
        std::lock_guard lock(mutex_);
        if (held_ && holderDevice_ == deviceId && holderThread_ == std::this_thread::get_id()) AbandonLocked();
    }
    changed_.notify_all();
}

void KeyedMutex::AbandonLocked() {
    held_ = false;
    holder_ = nullptr;
    abandoned_ = true;
}

}  // namespace platform::d3d11
