// Fits an image into another size by nearest-neighbour sampling, as opaque
// B8G8R8A8: a stretching present whose buffers do not match the window, a
// stream whose buffers do not match its output.
#pragma once

#include <cstdint>
#include <vector>

#include "SourceImage.h"

namespace platform::toolkit {

// `columns` is scratch space kept by the caller, so that repeated calls at
// one size allocate nothing. An empty source clears the target.
void ScaleImage(const SourceImage& source, const PixelBlock& target, std::vector<uint32_t>& columns);

}  // namespace platform::toolkit
