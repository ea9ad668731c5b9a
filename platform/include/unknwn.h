// COM core of the platform subset: GUIDs, IUnknown, __uuidof and IID_PPV_ARGS.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "winerror.h"

typedef uint32_t ULONG;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

#define interface struct
#define STDMETHODCALLTYPE
#define WINAPI
#define CALLBACK
#define APIENTRY

namespace platform {
// The interface identifier of each interface type; specialised next to the
// declaration of the interface.
template <class T>
struct InterfaceId;
}  // namespace platform

#define PLATFORM_DECLARE_IID(Type, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)             \
    template <>                                                                           \
    struct platform::InterfaceId<Type> {                                                  \
        static constexpr GUID value = {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};     \
    };                                                                                    \
    inline constexpr GUID IID_##Type = platform::InterfaceId<Type>::value

// Accepts a type or an expression, as the compiler intrinsic does.
#define __uuidof(x) \
    (::platform::InterfaceId<std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<__typeof__(x)>>>>::value)

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

    template <class Q>
    HRESULT STDMETHODCALLTYPE QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

protected:
    ~IUnknown() = default;
};

PLATFORM_DECLARE_IID(IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

template <class T>
void** IID_PPV_ARGS_Helper(T** pp) {
    static_assert(std::is_base_of_v<IUnknown, T>, "IID_PPV_ARGS needs an interface pointer");
    return reinterpret_cast<void**>(pp);
}
#define IID_PPV_ARGS(ppType) __uuidof(**(ppType)), IID_PPV_ARGS_Helper(ppType)
