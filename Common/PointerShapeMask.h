// The CPU half of drawing a monochrome or masked-colour pointer: applying the
// shape's masks to the desktop pixels under it, so that every pixel of the
// result is final and can be drawn with plain alpha blending.
#pragma once

#include "commonTypes.h"

// Desktop holds Height rows of Width B8G8R8A8 pixels, DesktopPitch bytes
// apart; Result receives Height rows of Width pixels without gaps. SkipX and
// SkipY are the shape's columns and rows clipped away at the left and top.
void ApplyPointerShapeMask(bool IsMonochrome, const TPOINTER_INFO& PointerInfo, INT Width, INT Height, INT SkipX,
                           INT SkipY, const BYTE* Desktop, UINT DesktopPitch, BYTE* Result);
