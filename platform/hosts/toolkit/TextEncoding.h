// Text between the platform's wide strings and the byte encodings that
// desktop peers and programs take: UTF-8 everywhere, Latin-1 for the oldest.
#pragma once

#include <string>
#include <string_view>

namespace platform::toolkit {

// Invalid code points become U+FFFD.
std::string ToUtf8(std::wstring_view text);
// Bytes that are no valid UTF-8 become U+FFFD, one for each longest start
// of a sequence that could have been valid (a lone byte that can start none
// is one on its own).
std::wstring FromUtf8(std::string_view text);
// ISO 8859-1, the one character set every X server has a font for; other
// characters become '?'.
std::string ToLatin1(std::wstring_view text);
// Every line break (CR LF, LF CR, a lone CR or LF) as one LF: boxes show a
// carriage return as a glyph, or as a second break.
std::wstring WithLineFeeds(std::wstring_view text);

}  // namespace platform::toolkit
