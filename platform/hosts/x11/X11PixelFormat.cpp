#include "X11PixelFormat.h"

#include <bit>

#include "X11Reply.h"

namespace platform::x11 {

namespace {

const char* ClassName(uint8_t visualClass) {
    switch (visualClass) {
        case XCB_VISUAL_CLASS_STATIC_GRAY:
            return "StaticGray";
        case XCB_VISUAL_CLASS_GRAY_SCALE:
            return "GrayScale";
        case XCB_VISUAL_CLASS_STATIC_COLOR:
            return "StaticColor";
        case XCB_VISUAL_CLASS_PSEUDO_COLOR:
            return "PseudoColor";
        case XCB_VISUAL_CLASS_TRUE_COLOR:
            return "TrueColor";
        case XCB_VISUAL_CLASS_DIRECT_COLOR:
            return "DirectColor";
        default:
            return "an unknown visual class";
    }
}

// A channel's value scaled to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    const uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    const uint32_t most = mask >> std::countr_zero(mask);
    return (value * 255 + most / 2) / most;
}

uint32_t Opaque(uint32_t red, uint32_t green, uint32_t blue) { return 0xFF000000u | red << 16 | green << 8 | blue; }

}  // namespace

X11PixelFormat X11PixelFormat::Make(uint8_t bitsPerPixel, uint8_t scanlinePad, bool msbFirst, uint32_t redMask,
                                    uint32_t greenMask, uint32_t blueMask, std::vector<uint32_t> palette) {
    X11PixelFormat format;
    format.bitsPerPixel_ = bitsPerPixel;
    format.scanlinePad_ = scanlinePad;
    format.msbFirst_ = msbFirst;
    format.masks_[0] = redMask;
    format.masks_[1] = greenMask;
    format.masks_[2] = blueMask;
    const bool sized = bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 32;
    const bool padded = scanlinePad == 8 || scanlinePad == 16 || scanlinePad == 32;
    if (!palette.empty()) {
        format.supported_ = sized && padded && bitsPerPixel == 8 && palette.size() == 256;
        format.table_ = std::move(palette);
        if (format.supported_) format.BuildNearest();
        return format;
    }
    format.supported_ = sized && padded && redMask != 0 && greenMask != 0 && blueMask != 0;
    format.bgrx_ = bitsPerPixel == 32 && !msbFirst && redMask == 0xFF0000u && greenMask == 0xFF00u && blueMask == 0xFFu;
    if (format.supported_ && bitsPerPixel <= 16) format.BuildTable();
    return format;
}

void X11PixelFormat::BuildTable() {
    table_.resize(size_t{1} << bitsPerPixel_);
    for (uint32_t pixel = 0; pixel < table_.size(); ++pixel) table_[pixel] = FromMasks(pixel);
}

X11PixelFormat X11PixelFormat::OfRoot(X11Connection& connection) {
    xcb_connection_t* c = connection.Get();
    const xcb_screen_t& screen = connection.Screen();
    // A fixed palette: read once, it never changes.
    const auto readPalette = [&] {
        uint32_t pixels[256];
        for (uint32_t i = 0; i < 256; ++i) pixels[i] = i;
        auto reply = TakeReply(xcb_query_colors_reply, c, xcb_query_colors(c, screen.default_colormap, 256, pixels));
        std::vector<uint32_t> palette;
        if (reply && xcb_query_colors_colors_length(reply.get()) == 256) {
            const xcb_rgb_t* colours = xcb_query_colors_colors(reply.get());
            for (int i = 0; i < 256; ++i) {
                palette.push_back(Opaque(colours[i].red >> 8, colours[i].green >> 8, colours[i].blue >> 8));
            }
        }
        return palette;
    };
    return OfScreen(*xcb_get_setup(c), screen, readPalette);
}

X11PixelFormat X11PixelFormat::OfScreen(const xcb_setup_t& setup, const xcb_screen_t& screen,
                                        const std::function<std::vector<uint32_t>()>& readPalette) {
    uint8_t bitsPerPixel = 0;
    uint8_t scanlinePad = 0;
    for (auto formats = xcb_setup_pixmap_formats_iterator(&setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth != screen.root_depth) continue;
        bitsPerPixel = formats.data->bits_per_pixel;
        scanlinePad = formats.data->scanline_pad;
    }
    const xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen.root_visual) visual = visuals.data;
        }
    }
    const bool msbFirst = setup.image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    X11PixelFormat format;
    if (visual != nullptr && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
        format = Make(bitsPerPixel, scanlinePad, msbFirst, visual->red_mask, visual->green_mask, visual->blue_mask);
    } else if (visual != nullptr && bitsPerPixel == 8 &&
               (visual->_class == XCB_VISUAL_CLASS_STATIC_GRAY || visual->_class == XCB_VISUAL_CLASS_STATIC_COLOR)) {
        format = Make(bitsPerPixel, scanlinePad, msbFirst, 0, 0, 0, readPalette());
    }
    format.description_ = "depth " + std::to_string(screen.root_depth) + ", " +
                          (visual != nullptr ? ClassName(visual->_class) : "no visual") + ", " +
                          std::to_string(bitsPerPixel) + " bits per pixel";
    return format;
}

size_t X11PixelFormat::RowBytes(uint32_t width) const {
    const size_t bits = size_t{width} * bitsPerPixel_;
    const size_t pad = scanlinePad_;
    return (bits + pad - 1) / pad * pad / 8;
}

uint32_t X11PixelFormat::Pixel(const uint8_t* at) const {
    switch (bitsPerPixel_) {
        case 8:
            return at[0];
        case 16:
            return msbFirst_ ? uint32_t(at[0]) << 8 | at[1] : uint32_t(at[1]) << 8 | at[0];
        default:
            return msbFirst_ ? uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]
                             : uint32_t(at[3]) << 24 | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0];
    }
}

uint32_t X11PixelFormat::FromMasks(uint32_t pixel) const {
    return Opaque(Channel(pixel, masks_[0]), Channel(pixel, masks_[1]), Channel(pixel, masks_[2]));
}

void X11PixelFormat::BuildNearest() {
    nearest_.resize(size_t{1} << 15);
    for (uint32_t colour = 0; colour < nearest_.size(); ++colour) {
        const int red = int(colour >> 10) << 3 | 4;
        const int green = int(colour >> 5 & 31) << 3 | 4;
        const int blue = int(colour & 31) << 3 | 4;
        int best = 0;
        int bestDistance = 1 << 30;
        for (int entry = 0; entry < 256; ++entry) {
            const uint32_t p = table_[size_t(entry)];
            const int dr = int(p >> 16 & 0xFF) - red;
            const int dg = int(p >> 8 & 0xFF) - green;
            const int db = int(p & 0xFF) - blue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = entry;
            }
        }
        nearest_[colour] = static_cast<uint8_t>(best);
    }
}

void X11PixelFormat::Store(uint32_t pixel, uint8_t* at) const {
    switch (bitsPerPixel_) {
        case 8:
            at[0] = static_cast<uint8_t>(pixel);
            break;
        case 16:
            at[msbFirst_ ? 1 : 0] = static_cast<uint8_t>(pixel);
            at[msbFirst_ ? 0 : 1] = static_cast<uint8_t>(pixel >> 8);
            break;
        default:
            for (int i = 0; i < 4; ++i) at[msbFirst_ ? 3 - i : i] = static_cast<uint8_t>(pixel >> (8 * i));
            break;
    }
}

void X11PixelFormat::FromBgra(const uint8_t* bgra, uint32_t width, uint8_t* out) const {
    const size_t step = bitsPerPixel_ / 8;
    for (uint32_t column = 0; column < width; ++column) {
        const uint32_t blue = bgra[column * 4];
        const uint32_t green = bgra[column * 4 + 1];
        const uint32_t red = bgra[column * 4 + 2];
        uint32_t pixel = 0;
        if (!nearest_.empty()) {
            pixel = nearest_[(red >> 3) << 10 | (green >> 3) << 5 | blue >> 3];
        } else {
            const uint32_t channels[3] = {red, green, blue};
            for (int c = 0; c < 3; ++c) {
                const uint32_t most = masks_[c] >> std::countr_zero(masks_[c]);
                pixel |= ((channels[c] * most + 127) / 255) << std::countr_zero(masks_[c]);
            }
        }
        Store(pixel, out + column * step);
    }
}

void X11PixelFormat::ConvertRows(const uint8_t* source, uint32_t width, uint32_t height, const RECT& at,
                                 const PixelBlock& target) const {
    const size_t step = bitsPerPixel_ / 8;
    const size_t rowBytes = RowBytes(width);
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* from = source + size_t{row} * rowBytes;
        auto* to = reinterpret_cast<uint32_t*>(target.data + size_t(at.top + row) * target.rowPitch) + at.left;
        if (!table_.empty()) {
            for (uint32_t column = 0; column < width; ++column) to[column] = table_[Pixel(from + column * step)];
        } else {
            for (uint32_t column = 0; column < width; ++column) to[column] = FromMasks(Pixel(from + column * step));
        }
    }
}

}  // namespace platform::x11
