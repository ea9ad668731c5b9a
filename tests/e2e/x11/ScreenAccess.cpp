#include "ScreenAccess.h"


namespace x11e2e {

namespace {

constexpr uint16_t kBlockWidth = 128;
constexpr uint16_t kBlockHeight = 96;

// Red and green from four levels, blue from three high ones: 48 colours, none
// of them close to the pointer's red or yellow, whose blue is zero.
uint32_t BlockColour(uint32_t index) {
    static constexpr uint32_t kRedGreen[] = {0x20, 0x60, 0xA0, 0xE0};
    static constexpr uint32_t kBlue[] = {0x80, 0xB0, 0xE0};
    index %= 48;
    return kRedGreen[index % 4] << 16 | kRedGreen[index / 4 % 4] << 8 | kBlue[index / 16];
}

}  // namespace

void PaintBlockWallpaper(xcb_connection_t* x, const xcb_screen_t& screen, uint32_t variant) {
    const xcb_pixmap_t pixmap = xcb_generate_id(x);
    xcb_create_pixmap(x, screen.root_depth, pixmap, screen.root, screen.width_in_pixels, screen.height_in_pixels);
    const xcb_gcontext_t gc = xcb_generate_id(x);
    xcb_create_gc(x, gc, pixmap, 0, nullptr);
    for (uint16_t row = 0; row * kBlockHeight < screen.height_in_pixels; ++row) {
        for (uint16_t column = 0; column * kBlockWidth < screen.width_in_pixels; ++column) {
            const uint32_t colour = BlockColour(column * 5u + row * 17u + variant * 11u);
            xcb_change_gc(x, gc, XCB_GC_FOREGROUND, &colour);
            const xcb_rectangle_t block{static_cast<int16_t>(column * kBlockWidth),
                                        static_cast<int16_t>(row * kBlockHeight), kBlockWidth, kBlockHeight};
            xcb_poly_fill_rectangle(x, pixmap, gc, 1, &block);
        }
    }
    // As a background the blocks stay put under windows; clearing repaints the root.
    xcb_change_window_attributes(x, screen.root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(x, 0, screen.root, 0, 0, 0, 0);
    xcb_free_gc(x, gc);
    xcb_free_pixmap(x, pixmap);
}

void SetTwoColourRootPointer(xcb_connection_t* x, const xcb_screen_t& screen) {
    const xcb_pixmap_t source = xcb_generate_id(x);
    const xcb_pixmap_t mask = xcb_generate_id(x);
    constexpr uint16_t side = kPointerSize;
    xcb_create_pixmap(x, 1, source, screen.root, side, side);
    xcb_create_pixmap(x, 1, mask, screen.root, side, side);
    const xcb_gcontext_t gc = xcb_generate_id(x);
    xcb_create_gc(x, gc, source, 0, nullptr);
    const uint32_t clear = 0;
    const uint32_t set = 1;
    const xcb_rectangle_t whole{0, 0, side, side};
    const xcb_rectangle_t topHalf{0, 0, side, side / 2};
    // Source bits pick the foreground (red), clear ones the background (yellow).
    xcb_change_gc(x, gc, XCB_GC_FOREGROUND, &clear);
    xcb_poly_fill_rectangle(x, source, gc, 1, &whole);
    xcb_change_gc(x, gc, XCB_GC_FOREGROUND, &set);
    xcb_poly_fill_rectangle(x, source, gc, 1, &topHalf);
    xcb_poly_fill_rectangle(x, mask, gc, 1, &whole);
    const xcb_cursor_t cursor = xcb_generate_id(x);
    xcb_create_cursor(x, cursor, source, mask, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0);
    xcb_change_window_attributes(x, screen.root, XCB_CW_CURSOR, &cursor);
    xcb_free_cursor(x, cursor);
    xcb_free_gc(x, gc);
    xcb_free_pixmap(x, source);
    xcb_free_pixmap(x, mask);
}

Area WindowArea(xcb_connection_t* x, xcb_window_t window, xcb_window_t root) {
    ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr));
    ReplyPtr<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, root, 0, 0), nullptr));
    if (!geometry || !place) return {};
    return Area{place->dst_x, place->dst_y, place->dst_x + geometry->width, place->dst_y + geometry->height};
}

xcb_window_t WindowOfProcess(xcb_connection_t* x, xcb_window_t root, uint32_t pid) {
    const char name[] = "_NET_WM_PID";
    ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, sizeof name - 1, name), nullptr));
    ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE || !tree) return XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        ReplyPtr<xcb_get_property_reply_t> property(xcb_get_property_reply(
            x, xcb_get_property(x, 0, children[i], atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!property || xcb_get_property_value_length(property.get()) != 4) continue;
        if (*static_cast<const uint32_t*>(xcb_get_property_value(property.get())) != pid) continue;
        ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, children[i]), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) return children[i];
    }
    return XCB_NONE;
}

PixelImage ReadImage(xcb_connection_t* x, xcb_drawable_t drawable, const Area& area) {
    PixelImage image;
    ReplyPtr<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        x,
        xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(area.left),
                      static_cast<int16_t>(area.top), static_cast<uint16_t>(area.Width()),
                      static_cast<uint16_t>(area.Height()), ~0u),
        nullptr));
    if (!reply) return image;
    image.width = static_cast<uint32_t>(area.Width());
    image.height = static_cast<uint32_t>(area.Height());
    const auto* words = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply.get()));
    image.pixels.assign(words, words + size_t{image.width} * image.height);
    return image;
}

}  // namespace x11e2e
