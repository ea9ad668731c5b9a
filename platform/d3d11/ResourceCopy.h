// The copies of the immediate context between textures and between buffers,
// with the runtime's rules for boxes: an empty box, or one that leaves the
// source, copies nothing; a destination that cannot take the whole box gets
// the part that fits. A copy within one subresource (one storage, one
// buffer) is dropped, as the runtime drops it for drivers that do not
// declare overlapping copies.
#pragma once

#include <d3d11.h>

#include "Buffer.h"
#include "Texture2D.h"

namespace platform::d3d11 {

void CopyTextureRegion(Texture2D& destination, UINT x, UINT y, const Texture2D& source, const D3D11_BOX* box);
void CopyBufferRegion(Buffer& destination, UINT x, const Buffer& source, const D3D11_BOX* box);

// Whole-resource copies: only between resources of one size and format.
void CopyWholeTexture(Texture2D& destination, const Texture2D& source);
void CopyWholeBuffer(Buffer& destination, const Buffer& source);

}  // namespace platform::d3d11
