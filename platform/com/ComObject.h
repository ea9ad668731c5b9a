// Base of every COM object of this layer with one thread-safe reference
// count, over the interfaces it lists.
#pragma once

#include <atomic>

#include <wrl/client.h>

#include "InterfaceSet.h"

namespace platform::com {

template <class... Interfaces>
class ComObject : public InterfaceSet<Interfaces...> {
public:
    ULONG STDMETHODCALLTYPE AddRef() final { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG STDMETHODCALLTYPE Release() final {
        const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;

private:
    std::atomic<ULONG> refs_{1};
};

// Creates a ComObject-derived object holding its first reference.
template <class T, class... Args>
Microsoft::WRL::ComPtr<T> MakeComObject(Args&&... args) {
    Microsoft::WRL::ComPtr<T> object;
    object.Attach(new T(std::forward<Args>(args)...));
    return object;
}

}  // namespace platform::com
