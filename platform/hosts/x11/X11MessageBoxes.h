// The X11 host's message boxes: the desktop's dialog tool, or xmessage, on
// the host's display.
#pragma once

#include <string>

#include "seam/HostMessageBoxes.h"

namespace platform::x11 {

class X11MessageBoxes final : public IHostMessageBoxes {
public:
    explicit X11MessageBoxes(std::string displayName) : displayName_(std::move(displayName)) {}

    int Show(const std::wstring& text, const std::wstring& caption, uint32_t type) override;

private:
    const std::string displayName_;
};

}  // namespace platform::x11
