#include "ResourceCopy.h"

#include <algorithm>
#include <cstring>

#include "raster/TexelCopy.h"

namespace platform::d3d11 {

void CopyTextureRegion(Texture2D& destination, UINT x, UINT y, const Texture2D& source, const D3D11_BOX* box) {
    const TextureSurface& to = destination.Surface();
    const TextureSurface& from = source.Surface();
    const D3D11_TEXTURE2D_DESC& toDesc = to.Desc();
    const D3D11_TEXTURE2D_DESC& fromDesc = from.Desc();
    if (toDesc.Usage == D3D11_USAGE_IMMUTABLE || toDesc.Format != fromDesc.Format) return;
    // One subresource as source and destination is dropped, overlapping or
    // not: the runtime leaves such a copy to drivers that declare they can.
    if (&to == &from) return;

    const D3D11_BOX whole{0, 0, 0, fromDesc.Width, fromDesc.Height, 1};
    const D3D11_BOX& region = box != nullptr ? *box : whole;
    if (region.left >= region.right || region.top >= region.bottom || region.front >= region.back) return;
    if (region.right > fromDesc.Width || region.bottom > fromDesc.Height || region.front != 0 || region.back != 1) {
        return;
    }
    if (x >= toDesc.Width || y >= toDesc.Height) return;
    const UINT width = std::min(region.right - region.left, toDesc.Width - x);
    const UINT height = std::min(region.bottom - region.top, toDesc.Height - y);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    to.Writes().Record(raster::PixelRect{static_cast<int32_t>(x), static_cast<int32_t>(y),
                                         static_cast<int32_t>(x + width), static_cast<int32_t>(y + height)});

    // Out of storage that does not keep alpha into storage that does: the
    // copy fills it in.
    if (!raster::StoresAlpha(from.Layout()) && raster::StoresAlpha(to.Layout())) {
        for (UINT row = 0; row < height; ++row) {
            raster::CopyPixelRow(from.Row(region.top + row) + static_cast<size_t>(region.left) * 4,
                                 to.Row(y + row) + static_cast<size_t>(x) * 4, width,
                                 raster::AlphaFill(from.Layout()));
        }
        return;
    }
    for (UINT row = 0; row < height; ++row) {
        std::memcpy(to.Row(y + row) + static_cast<size_t>(x) * 4,
                    from.Row(region.top + row) + static_cast<size_t>(region.left) * 4, rowBytes);
    }
}

void CopyBufferRegion(Buffer& destination, UINT x, const Buffer& source, const D3D11_BOX* box) {
    const UINT sourceBytes = source.Desc().ByteWidth;
    const UINT destinationBytes = destination.Desc().ByteWidth;
    if (destination.Desc().Usage == D3D11_USAGE_IMMUTABLE || &destination == &source) return;
    const D3D11_BOX whole{0, 0, 0, sourceBytes, 1, 1};
    const D3D11_BOX& region = box != nullptr ? *box : whole;
    if (region.left >= region.right || region.right > sourceBytes || region.top != 0 || region.bottom != 1 ||
        region.front != 0 || region.back != 1 || x >= destinationBytes) {
        return;
    }
    const UINT bytes = std::min(region.right - region.left, destinationBytes - x);
    std::memcpy(destination.Bytes() + x, source.Bytes() + region.left, bytes);
}

void CopyWholeTexture(Texture2D& destination, const Texture2D& source) {
    const D3D11_TEXTURE2D_DESC& to = destination.Surface().Desc();
    const D3D11_TEXTURE2D_DESC& from = source.Surface().Desc();
    if (to.Width != from.Width || to.Height != from.Height) return;
    CopyTextureRegion(destination, 0, 0, source, nullptr);
}

void CopyWholeBuffer(Buffer& destination, const Buffer& source) {
    if (destination.Desc().ByteWidth != source.Desc().ByteWidth) return;
    CopyBufferRegion(destination, 0, source, nullptr);
}

}  // namespace platform::d3d11
