#include "PointerShapeMask.h"

#include <cstring>

namespace {

// Pixels are read and written through memcpy: the mapped surface and the
// shape buffer are byte storage.
UINT LoadPixel(const BYTE* Pixels, size_t Index) {
    UINT Pixel;
    std::memcpy(&Pixel, Pixels + Index * sizeof(UINT), sizeof(UINT));
    return Pixel;
}

void StorePixel(BYTE* Pixels, size_t Index, UINT Pixel) {
    std::memcpy(Pixels + Index * sizeof(UINT), &Pixel, sizeof(UINT));
}

// AND bit set keeps the desktop pixel, XOR bit set inverts its colour; the
// desktop's alpha always survives.
void ApplyMonochrome(const TPOINTER_INFO& PointerInfo, INT Width, INT Height, INT SkipX, INT SkipY,
                     const BYTE* Desktop, size_t DesktopRow, BYTE* Result) {
    const BYTE* Shape = PointerInfo.ShapeBuffer;
    const size_t Pitch = PointerInfo.ShapeInfo.Pitch;
    const size_t XorOffset = static_cast<size_t>(PointerInfo.ShapeInfo.Height / 2) * Pitch;
    const BYTE FirstMask = static_cast<BYTE>(0x80 >> (SkipX % 8));
    for (INT Row = 0; Row < Height; ++Row) {
        const size_t ShapeRow = static_cast<size_t>(Row + SkipY) * Pitch;
        BYTE Mask = FirstMask;
        for (INT Col = 0; Col < Width; ++Col) {
            const size_t ByteIndex = static_cast<size_t>(Col + SkipX) / 8 + ShapeRow;
            const BYTE AndBit = Shape[ByteIndex] & Mask;
            const BYTE XorBit = Shape[ByteIndex + XorOffset] & Mask;
            const UINT AndMask = AndBit ? 0xFFFFFFFF : 0xFF000000;
            const UINT XorMask = XorBit ? 0x00FFFFFF : 0x00000000;
            const UINT DesktopPixel = LoadPixel(Desktop, Row * DesktopRow + Col);
            StorePixel(Result, static_cast<size_t>(Row) * Width + Col, (DesktopPixel & AndMask) ^ XorMask);
            Mask = Mask == 0x01 ? 0x80 : static_cast<BYTE>(Mask >> 1);
        }
    }
}

// A non-zero mask byte XORs the shape's colour into the desktop; a zero one
// puts the shape's colour down. Both come out opaque.
void ApplyMaskedColor(const TPOINTER_INFO& PointerInfo, INT Width, INT Height, INT SkipX, INT SkipY,
                      const BYTE* Desktop, size_t DesktopRow, BYTE* Result) {
    const size_t ShapeRow = PointerInfo.ShapeInfo.Pitch / sizeof(UINT);
    for (INT Row = 0; Row < Height; ++Row) {
        for (INT Col = 0; Col < Width; ++Col) {
            const UINT ShapePixel =
                LoadPixel(PointerInfo.ShapeBuffer, static_cast<size_t>(Col + SkipX) + (Row + SkipY) * ShapeRow);
            UINT Pixel = ShapePixel | 0xFF000000;
            if (ShapePixel & 0xFF000000) Pixel = (LoadPixel(Desktop, Row * DesktopRow + Col) ^ ShapePixel) | 0xFF000000;
            StorePixel(Result, static_cast<size_t>(Row) * Width + Col, Pixel);
        }
    }
}

}  // namespace

void ApplyPointerShapeMask(bool IsMonochrome, const TPOINTER_INFO& PointerInfo, INT Width, INT Height, INT SkipX,
                           INT SkipY, const BYTE* Desktop, UINT DesktopPitch, BYTE* Result) {
    const size_t DesktopRow = DesktopPitch / sizeof(UINT);
    if (IsMonochrome)
        ApplyMonochrome(PointerInfo, Width, Height, SkipX, SkipY, Desktop, DesktopRow, Result);
    else
        ApplyMaskedColor(PointerInfo, Width, Height, SkipX, SkipY, Desktop, DesktopRow, Result);
}
