// What a person looking at the desktop's pictures sees: where something
// changed, where a dialog is, and how closely one part of a picture is a
// scaled copy of a whole picture.
#pragma once

#include <cstdint>

#include "MutterDesktop.h"

namespace gnome_test {

struct Box {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};

// The bounds of the pixels where two pictures of one size differ by more
// than `tolerance` in a channel, inside `within` (everything when empty).
Box Changed(const Picture& a, const Picture& b, int tolerance, Box within = {});
// A dialog: the bounds of the near-white pixels, when they make one.
bool FindDialog(const Picture& picture, Box& dialog);
// Peak signal-to-noise ratio in dB of `view` (a part of `shown`) against the
// whole of `desktop` scaled into it with bilinear filtering, leaving out
// `skip` (in the coordinates of `shown`).
double MirrorPsnr(const Picture& shown, Box view, const Picture& desktop, Box skip = {});
// The part `area` of a picture.
Picture Crop(const Picture& picture, Box area);
// Saves a picture as PPM (for looking at a failure).
void Save(const Picture& picture, const char* path);

}  // namespace gnome_test
