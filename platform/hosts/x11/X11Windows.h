// The X11 host's windows: real X windows, made for top-level windows or
// wrapped around a toolkit's, each presenting at the outputs' refresh.
#pragma once

#include <memory>
#include <string>

#include "X11OwnWindows.h"
#include "X11Outputs.h"
#include "seam/HostWindows.h"

namespace platform::x11 {

class X11Windows final : public IHostWindows {
public:
    // `outputs` outlives this object (both belong to the host).
    X11Windows(std::string displayName, X11Outputs& outputs, std::shared_ptr<X11OwnWindows> ownWindows)
        : displayName_(std::move(displayName)), outputs_(outputs), ownWindows_(std::move(ownWindows)) {}

    std::unique_ptr<IHostWindow> CreateTopLevel(const HostWindowParams& params) override;
    std::unique_ptr<IHostWindow> WrapNative(uintptr_t nativeHandle) override;

private:
    const std::string displayName_;
    X11Outputs& outputs_;
    const std::shared_ptr<X11OwnWindows> ownWindows_;
};

}  // namespace platform::x11
