// How the root window's pixels arrive in a ZPixmap image, and how they become
// our opaque B8G8R8A8: 32-bit BGRX as it is, any other TrueColor layout of 8,
// 16 or 32 bits per pixel (depth 8, 15, 16, 24, 30) through its masks, and
// 8-bit screens with a fixed palette (StaticGray, StaticColor) through their
// colormap. Colormaps that programs may change (PseudoColor, GrayScale,
// DirectColor) and packed 24-bit pixels are not read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "X11Connection.h"
#include "seam/Host.h"

namespace platform::x11 {

class X11PixelFormat {
public:
    // The root's format; its palette is read from the server (one round trip).
    static X11PixelFormat OfRoot(X11Connection& connection);
    // The format of `screen`'s root as a set-up that SetupWellFormed accepts
    // gives it; `readPalette` is asked for the 256 colours of a fixed
    // palette (anything else: not supported).
    static X11PixelFormat OfScreen(const xcb_setup_t& setup, const xcb_screen_t& screen,
                                   const std::function<std::vector<uint32_t>()>& readPalette);

    bool Supported() const { return supported_; }
    // The pixels are our own layout already: copied, never converted.
    bool IsBgrx() const { return bgrx_; }
    // "depth 8, PseudoColor", for messages.
    const std::string& Description() const { return description_; }
    // Bytes of one image row of `width` pixels, with the server's padding.
    size_t RowBytes(uint32_t width) const;
    size_t ImageBytes(uint32_t width, uint32_t height) const { return RowBytes(width) * height; }
    // Converts an image of `width` x `height` (rows RowBytes apart) into the
    // target at `at`, every pixel opaque.
    void ConvertRows(const uint8_t* source, uint32_t width, uint32_t height, const RECT& at,
                     const PixelBlock& target) const;

    // The other way, for images shown in our windows: one row of `width`
    // B8G8R8A8 pixels as the server's pixels (a palette's nearest colour).
    void FromBgra(const uint8_t* bgra, uint32_t width, uint8_t* out) const;

    // A format described directly (the tests' fixtures): TrueColor with
    // these masks, or a palette when `palette` is not empty.
    static X11PixelFormat Make(uint8_t bitsPerPixel, uint8_t scanlinePad, bool msbFirst, uint32_t redMask,
                               uint32_t greenMask, uint32_t blueMask, std::vector<uint32_t> palette = {});

private:
    uint32_t Pixel(const uint8_t* at) const;
    // B8G8R8A8 of a pixel value through the masks.
    uint32_t FromMasks(uint32_t pixel) const;
    void BuildTable();
    void Store(uint32_t pixel, uint8_t* at) const;
    // The nearest palette entry of every colour of 5 bits a channel.
    void BuildNearest();

    bool supported_ = false;
    bool bgrx_ = false;
    std::string description_;
    uint8_t bitsPerPixel_ = 32;
    uint8_t scanlinePad_ = 32;
    bool msbFirst_ = false;
    uint32_t masks_[3] = {};  // red, green, blue
    // Every pixel value's colour, for 8 and 16 bits per pixel.
    std::vector<uint32_t> table_;
    std::vector<uint8_t> nearest_;
};

}  // namespace platform::x11
