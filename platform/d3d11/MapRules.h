// Which map types a resource's usage and CPU access allow, as the runtime
// checks them for ID3D11DeviceContext::Map and IDXGISurface::Map.
#pragma once

#include <d3d11.h>

namespace platform::d3d11 {

inline bool MapAllowed(D3D11_USAGE usage, UINT cpuAccess, D3D11_MAP type, bool isBuffer) {
    const bool canRead = (cpuAccess & D3D11_CPU_ACCESS_READ) != 0;
    const bool canWrite = (cpuAccess & D3D11_CPU_ACCESS_WRITE) != 0;
    if (usage == D3D11_USAGE_STAGING) {
        switch (type) {
            case D3D11_MAP_READ: return canRead;
            case D3D11_MAP_WRITE: return canWrite;
            case D3D11_MAP_READ_WRITE: return canRead && canWrite;
            default: return false;
        }
    }
    if (usage == D3D11_USAGE_DYNAMIC) {
        return type == D3D11_MAP_WRITE_DISCARD || (isBuffer && type == D3D11_MAP_WRITE_NO_OVERWRITE);
    }
    return false;
}

}  // namespace platform::d3d11
