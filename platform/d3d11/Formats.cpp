#include "Formats.h"

#include <cstring>

namespace platform::d3d11 {

bool IsTextureFormat(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_R8G8B8A8_UNORM;
}

VertexFormat VertexFormatOf(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R32G32B32A32_FLOAT: return {16, 4};
        case DXGI_FORMAT_R32G32B32_FLOAT: return {12, 3};
        case DXGI_FORMAT_R32G32_FLOAT: return {8, 2};
        case DXGI_FORMAT_R32_FLOAT: return {4, 1};
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_B8G8R8A8_UNORM: return {4, 4};
        default: return {};
    }
}

void ReadVertexElement(DXGI_FORMAT format, const uint8_t* bytes, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (format) {
        case DXGI_FORMAT_R8G8B8A8_UNORM:
            for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(bytes[i]) / 255.0f;
            return;
        case DXGI_FORMAT_B8G8R8A8_UNORM:
            out[0] = static_cast<float>(bytes[2]) / 255.0f;
            out[1] = static_cast<float>(bytes[1]) / 255.0f;
            out[2] = static_cast<float>(bytes[0]) / 255.0f;
            out[3] = static_cast<float>(bytes[3]) / 255.0f;
            return;
        default:
            std::memcpy(out, bytes, VertexFormatOf(format).components * sizeof(float));
            return;
    }
}

}  // namespace platform::d3d11
