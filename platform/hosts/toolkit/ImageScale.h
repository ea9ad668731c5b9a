// Fits a B8G8R8A8 image into another size by nearest-neighbour sampling, as
// a stretching present does when the buffers do not match the window.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::toolkit {

// `columns` is scratch space kept by the caller, so that repeated calls at
// one size allocate nothing.
void ScaleImage(const uint8_t* source, uint32_t sourcePitch, uint32_t sourceWidth, uint32_t sourceHeight,
                uint8_t* target, uint32_t targetPitch, uint32_t targetWidth, uint32_t targetHeight,
                std::vector<uint32_t>& columns);

}  // namespace platform::toolkit
