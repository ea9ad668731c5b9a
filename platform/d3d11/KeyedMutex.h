// The keyed mutex of one shared surface, shared by every texture object that
// opened the surface, on any device and thread.
//
// Free with key K: AcquireSync(K) takes it. ReleaseSync(K) frees it with key
// K. A new surface is free with key 0. A holder that goes away (its texture
// object destroyed, its device removed) abandons it: the mutex is free with
// any key, and the next acquirer hears WAIT_ABANDONED once. A device lost
// from another thread than the holder's ends the hold only on the holder's
// thread (its next call on the mutex, or its texture's end): until then that
// thread may still be writing what the mutex guards.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include <windows.h>

namespace platform::d3d11 {

class KeyedMutex {
public:
    // `holder` identifies the texture object, `deviceId` its device;
    // `removedReason` is that device's removal state, watched while waiting.
    // No `timeout`: wait for ever. Returns S_OK, WAIT_ABANDONED, WAIT_TIMEOUT,
    // DXGI_ERROR_DEVICE_REMOVED, or DXGI_ERROR_INVALID_CALL when `holder`
    // already holds it.
    HRESULT Acquire(const void* holder, uint64_t deviceId, UINT64 key, std::optional<std::chrono::nanoseconds> timeout,
                    const std::atomic<HRESULT>& removedReason);
    // E_FAIL unless `holder` holds it, as the runtime answers a release of a
    // keyed mutex the device does not own.
    HRESULT Release(const void* holder, UINT64 key);

    void AbandonIfHeldBy(const void* holder);
    // Wakes that device's waiters, which then fail; abandons a hold of that
    // device taken on the calling thread.
    void OnDeviceRemoved(uint64_t deviceId);

private:
    void AbandonLocked();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    const void* holder_ = nullptr;
    uint64_t holderDevice_ = 0;
    std::thread::id holderThread_;
    UINT64 freeKey_ = 0;
    bool abandoned_ = false;
};

}  // namespace platform::d3d11
