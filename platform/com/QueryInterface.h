// The one QueryInterface recipe of this layer: E_POINTER on a null out
// pointer, clear it, answer for every implemented interface and its bases (the
// first implemented interface that derives from the requested one wins, which
// keeps IUnknown and shared bases on one identity), E_NOINTERFACE otherwise.
#pragma once

#include <type_traits>

#include <unknwn.h>

#include "KnownInterfaces.h"

namespace platform::com {

// A planned failure for the few interfaces engine tests make fail by name
// ("QueryInterface(IDXGIKeyedMutex)" and the like); false for the others.
bool QueryInterfaceFaultPlanned(REFIID riid, HRESULT& code);
// Traces a query for an identifier that no interface of this platform has
// ($SKYRIFT_TRACE, under d3d11 for the device's objects, else dxgi).
void TraceUnknownInterface(REFIID riid, bool deviceObject);

namespace detail {

template <class Implemented, class Known, class Self>
bool AnswerAsOne(Self* self, REFIID riid, void** object) {
    if constexpr (std::is_base_of_v<Known, Implemented>) {
        if (riid == __uuidof(Known)) {
            *object = static_cast<Known*>(static_cast<Implemented*>(self));
            return true;
        }
    }
    return false;
}

template <class Implemented, class Self, class... Known>
bool AnswerAs(Self* self, REFIID riid, void** object, TypeList<Known...>) {
    return (AnswerAsOne<Implemented, Known>(self, riid, object) || ...);
}

template <class... Known>
bool IsKnown(REFIID riid, TypeList<Known...>) {
    return ((riid == __uuidof(Known)) || ...);
}

template <class First, class... Rest>
constexpr bool IsDeviceObject() {
    return std::is_base_of_v<ID3D11DeviceChild, First> || std::is_same_v<ID3D11Device, First> ||
           std::is_same_v<ID3D11DeviceContext, First>;
}

}  // namespace detail

// `exposes(iid)` lets an object hide one of its implemented interfaces (a
// texture without a keyed mutex does not answer for IDXGIKeyedMutex).
// `consultFaults` is false for the layer's own queries, which tests do not
// mean to make fail.
template <class... Implemented, class Self, class Exposes>
HRESULT QueryInterfaceOf(Self* self, REFIID riid, void** object, Exposes&& exposes, bool consultFaults = true) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    const bool found =
        ((exposes(__uuidof(Implemented)) && detail::AnswerAs<Implemented>(self, riid, object, KnownInterfaces{})) ||
         ...);
    if (!found) {
        if (!detail::IsKnown(riid, KnownInterfaces{})) TraceUnknownInterface(riid, detail::IsDeviceObject<Implemented...>());
        return E_NOINTERFACE;
    }
    HRESULT code = S_OK;
    if (consultFaults && QueryInterfaceFaultPlanned(riid, code)) {
        *object = nullptr;
        return code;
    }
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

}  // namespace platform::com
