#include "X11WindowProperties.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "X11Reply.h"
#include "hosts/toolkit/TextEncoding.h"
#include "X11Text.h"

namespace platform::x11 {

namespace {

// WM_SIZE_HINTS flags: the position and the size come from the program,
// and the gravity is given.
constexpr uint32_t kProgramPosition = 1u << 2;
constexpr uint32_t kProgramSize = 1u << 3;
constexpr uint32_t kProgramGravity = 1u << 9;
constexpr uint32_t kSizeHintsWords = 18;
// The position is the client area's own, wherever the frame goes: the place
// CreateWindow gave the client inside the frame the program asked for.
constexpr uint32_t kStaticGravity = 10;

// STRING is Latin-1; what has no place there becomes '?'.
std::string Latin1(std::wstring_view text) {
    std::string bytes;
    for (wchar_t c : text) bytes += c >= 0x20 && c <= 0xFF && (c < 0x7F || c >= 0xA0) ? static_cast<char>(c) : '?';
    return bytes;
}

// _NET_WM_ICON: width, height and the ARGB rows of every size, one after
// another. An image whose pixels do not fill its size is left out.
std::vector<uint32_t> IconProperty(const HostWindowIcon& icon) {
    std::vector<uint32_t> words;
    for (const HostWindowIconImage& image : icon) {
        if (image.size == 0 || image.pixels.size() != size_t{image.size} * image.size) continue;
        words.push_back(image.size);
        words.push_back(image.size);
        words.insert(words.end(), image.pixels.begin(), image.pixels.end());
    }
    return words;
}

void SetBytes(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
              const std::string& bytes) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 8, static_cast<uint32_t>(bytes.size()),
                        bytes.data());
}

void SetWords(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const uint32_t* words,
              size_t count) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 32, static_cast<uint32_t>(count), words);
}

}  // namespace

X11WindowAtoms InternWindowAtoms(xcb_connection_t* c) {
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "UTF8_STRING", "COMPOUND_TEXT",
                           "_NET_WM_NAME", "_NET_WM_PID",      "_NET_WM_ICON"};
    constexpr size_t count = std::size(names);
    xcb_intern_atom_cookie_t cookies[count];
    for (size_t i = 0; i < count; ++i) {
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    }
    xcb_atom_t atoms[count] = {};
    for (size_t i = 0; i < count; ++i) {
        if (auto reply = TakeReply(xcb_intern_atom_reply, c, cookies[i])) atoms[i] = reply->atom;
    }
    return X11WindowAtoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6]};
}

void SetWindowProperties(xcb_connection_t* c, xcb_window_t window, const X11WindowAtoms& atoms,
                         const HostWindowParams& params, uint32_t width, uint32_t height) {
    const TextProperty title = ToTextProperty(params.title);
    const xcb_atom_t titleType = title.compound ? atoms.compoundText : xcb_atom_t{XCB_ATOM_STRING};
    SetBytes(c, window, XCB_ATOM_WM_NAME, titleType, title.bytes);
    SetBytes(c, window, atoms.netWmName, atoms.utf8String, toolkit::ToUtf8(params.title));

    // Instance: the program's name; class: the window class (or, without
    // one, the program's name with a capital, as is usual).
    const std::string instance = program_invocation_short_name;
    std::string windowClass = Latin1(params.className);
    if (windowClass.empty()) {
        windowClass = instance;
        if (!windowClass.empty() && windowClass[0] >= 'a' && windowClass[0] <= 'z') windowClass[0] -= 'a' - 'A';
    }
    SetBytes(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + windowClass + '\0');

    // The process id means something only beside the machine it runs on.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
        SetBytes(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
        const uint32_t pid = static_cast<uint32_t>(getpid());
        SetWords(c, window, atoms.netWmPid, XCB_ATOM_CARDINAL, &pid, 1);
    }

    uint32_t hints[kSizeHintsWords] = {};
    hints[0] = kProgramPosition | kProgramSize | kProgramGravity;
    hints[1] = static_cast<uint32_t>(params.x);
    hints[2] = static_cast<uint32_t>(params.y);
    hints[3] = width;
    hints[4] = height;
    hints[17] = kStaticGravity;
    SetWords(c, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, hints, kSizeHintsWords);

    if (params.icon) {
        const std::vector<uint32_t> icon = IconProperty(*params.icon);
        if (!icon.empty()) SetWords(c, window, atoms.netWmIcon, XCB_ATOM_CARDINAL, icon.data(), icon.size());
    }
    SetWords(c, window, atoms.wmProtocols, XCB_ATOM_ATOM, &atoms.wmDeleteWindow, 1);
}

}  // namespace platform::x11
