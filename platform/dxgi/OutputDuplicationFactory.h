// Seam between IDXGIOutput1::DuplicateOutput and the duplication object that
// wraps the host's duplication of one output.
#pragma once

#include <cstdint>

#include <d3d11.h>
#include <dxgi1_2.h>

namespace platform::dxgi {

// Makes the duplication of output `outputIndex` (as enumerated under host
// layout `layoutGeneration`) for `device`, one of our own devices. Returns
// the HRESULT that DuplicateOutput reports.
HRESULT CreateOutputDuplication(ID3D11Device* device, uint32_t outputIndex, uint64_t layoutGeneration,
                                IDXGIOutputDuplication** duplication);

}  // namespace platform::dxgi
