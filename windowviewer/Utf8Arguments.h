// The program's arguments as wide strings, for hosts whose argv is UTF-8.
#pragma once

#include <string>
#include <vector>

// Args[1] to Args[ArgCount - 1], decoded from UTF-8; each malformed byte
// becomes U+FFFD so that no input can stop the program from starting.
std::vector<std::wstring> ArgumentsFromUtf8(int ArgCount, const char* const* Args);
