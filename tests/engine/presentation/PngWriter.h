// Writes an image as a PNG file a person can open, without any compression
// library: the image data goes into stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>

namespace presentation_test {

// Pixels are B8G8R8A8 rows, Pitch bytes apart; the file keeps red, green
// and blue.
// False when the file cannot be written.
bool WritePng(const std::string& Path, const uint8_t* Pixels, uint32_t Pitch, uint32_t Width, uint32_t Height);

}  // namespace presentation_test
