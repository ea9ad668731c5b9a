// Reading a signed 32-bit integer from text the way the command line accepts it.
#pragma once

#include <cstdint>
#include <string_view>

// Leading blanks, an optional sign, then decimal digits, or hexadecimal digits
// after "$", "x" or "0x". False for anything else, including values outside
// the signed 32-bit range; Value is then untouched.
bool ReadInt32(std::wstring_view Text, int32_t& Value);
