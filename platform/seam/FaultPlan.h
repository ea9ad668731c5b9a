// Fault injection shared by every layer: a test names a call and makes its
// nth use from now on fail with a chosen code. The live hosts never plan any.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include <winerror.h>

namespace platform {

class FaultPlan {
public:
    // Calls are named after the API they stand for: "CreateEventW",
    // "D3D11CreateDevice", "ID3D11Device::CreateTexture2D", ... For Win32 calls
    // that report through GetLastError, `code` is the error number.
    // The `nth` check of `call` from now on (1 = the next) fails, and so do
    // the `count` - 1 checks after it.
    void FailCall(std::string_view call, uint32_t nth, HRESULT code, uint32_t count = 1);
    void Clear();

    // Asked by the platform layer at each call that can be made to fail.
    bool ShouldFail(std::string_view call, HRESULT& code);
    // How often `call` has been checked since the plan was made or cleared.
    uint32_t CallCount(std::string_view call) const;

private:
    struct Entry {
        uint32_t checks = 0;
        uint32_t firstFailing = 0;  // 0: nothing planned
        uint32_t lastFailing = 0;
        HRESULT code = S_OK;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace platform
