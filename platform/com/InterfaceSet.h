// The interfaces one COM object implements, with the one QueryInterface
// recipe over them. The reference-count models (ComObject, ChildComObject)
// derive from it.
#pragma once

#include "QueryInterface.h"

namespace platform::com {

template <class... Interfaces>
class InterfaceSet : public Interfaces... {
public:
    InterfaceSet(const InterfaceSet&) = delete;
    InterfaceSet& operator=(const InterfaceSet&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) final {
        return QueryInterfaceOf<Interfaces...>(this, riid, object,
                                               [this](REFIID iid) { return Exposes(iid); });
    }
    // QueryInterface for the layer's own use, outside the fault plan.
    HRESULT InternalQueryInterface(REFIID riid, void** object) {
        return QueryInterfaceOf<Interfaces...>(
            this, riid, object, [this](REFIID iid) { return Exposes(iid); }, false);
    }

protected:
    InterfaceSet() = default;
    virtual ~InterfaceSet() = default;

    // Whether the object answers for `implemented`, one of `Interfaces`.
    virtual bool Exposes(REFIID /*implemented*/) const { return true; }
};

}  // namespace platform::com
