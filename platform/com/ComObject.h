// Base of every COM object of this layer: the thread-safe reference count
// and QueryInterface over the listed interfaces.
#pragma once

#include <atomic>

#include <wrl/client.h>

#include "QueryInterface.h"

namespace platform::com {

template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) final {
        return QueryInterfaceOf<Interfaces...>(this, riid, object,
                                               [this](REFIID iid) { return Exposes(iid); });
    }
    // QueryInterface for the layer's own use, outside the fault plan.
    HRESULT InternalQueryInterface(REFIID riid, void** object) {
        return QueryInterfaceOf<Interfaces...>(
            this, riid, object, [this](REFIID iid) { return Exposes(iid); }, false);
    }
    ULONG STDMETHODCALLTYPE AddRef() final { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG STDMETHODCALLTYPE Release() final {
        const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

    // Whether the object answers for `implemented`, one of `Interfaces`.
    virtual bool Exposes(REFIID /*implemented*/) const { return true; }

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
