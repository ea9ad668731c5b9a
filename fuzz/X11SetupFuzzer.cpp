// libFuzzer entry: any bytes as the connection set-up an X server sends, in
// a block exactly as long as its length field says (as libxcb keeps it).
// Whatever the check accepts is walked with libxcb's own iterators and read
// for every screen's pixel format: none of it may leave the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

#include "hosts/x11/X11PixelFormat.h"
#include "hosts/x11/X11SetupCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    // The length field is made to match what there is, or libxcb would
    // never have handed the block over.
    const size_t units = std::min<size_t>((size - 8) / 4, 0xFFFF);
    std::vector<uint8_t> block(data, data + 8 + units * 4);
    const auto length = static_cast<uint16_t>(units);
    std::memcpy(block.data() + 6, &length, 2);
    if (!platform::x11::SetupWellFormed(block)) return 0;

    const auto* setup = reinterpret_cast<const xcb_setup_t*>(block.data());
    uint32_t sum = 0;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
        sum += formats.data->bits_per_pixel;
    }
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem > 0; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem > 0; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
                 xcb_visualtype_next(&visuals)) {
                sum += visuals.data->red_mask;
            }
        }
        const auto format = platform::x11::X11PixelFormat::OfScreen(*setup, *screens.data, [] {
            std::vector<uint32_t> palette(256);
            for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i * 0x010101u;
            return palette;
        });
        if (format.Supported()) {
            // One row of every width up to 8 through the format, both ways.
            uint8_t pixels[8 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            uint8_t out[8 * 4] = {};
            format.FromBgra(pixels, 8, out);
            uint32_t converted[8] = {};
            const platform::PixelBlock target{reinterpret_cast<uint8_t*>(converted), 32, 8, 1};
            if (format.RowBytes(8) <= sizeof pixels) format.ConvertRows(pixels, 8, 1, RECT{0, 0, 8, 1}, target);
            sum += converted[0];
        }
    }
    return sum == 0xFFFFFFFF ? 1 : 0;
}
