// The stored value of an enumeration field from the caller, read as the
// integer it is. A caller may put any 32-bit value in a description; reading
// an out-of-range value as the enumeration type would be undefined, so the
// checks look at the integer instead.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform::com {

template <class Enum>
uint32_t RawValue(const Enum& field) {
    static_assert(std::is_enum_v<Enum> && sizeof(Enum) == sizeof(uint32_t));
    uint32_t raw = 0;
    std::memcpy(&raw, &field, sizeof(raw));
    return raw;
}

}  // namespace platform::com
