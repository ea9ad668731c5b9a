// The host's message boxes (MessageBoxW).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class IHostMessageBoxes {
public:
    virtual ~IHostMessageBoxes() = default;
    // Blocks the calling thread until the box is dismissed; returns IDOK etc.
    virtual int Show(const std::wstring& text, const std::wstring& caption, uint32_t type) = 0;
};

}  // namespace platform
