// The mark of this platform's own adapter: an interface no other
// implementation answers for, so that the device accepts an adapter only
// after asking it, without knowing the adapter's class.
#pragma once

#include <dxgi.h>

namespace platform::com {

// No methods of its own: answering for its identifier is the whole point.
struct IPlatformAdapter : public IDXGIAdapter {};

}  // namespace platform::com

// Ours alone; no published interface has it.
template <>
struct platform::InterfaceId<platform::com::IPlatformAdapter> {
    static constexpr GUID value = {0x77490bec, 0x9e20, 0x4e5c, {0xbd, 0x7f, 0x46, 0xbd, 0x29, 0xf8, 0x49, 0x64}};
};
