// Change detection for a rectangle that a peer called changed but that may
// hold far more than what changed (a compositor may send one box around
// every change on the output; a server without DAMAGE says nothing at all):
// the source is compared with the previous frame still in the target, tile
// by tile, and only the tiles that differ are copied and reported.
#pragma once

#include <vector>

#include "SourceImage.h"

namespace platform::toolkit {

// Kept by the caller, so that repeated calls allocate nothing.
struct ChangedTileScratch {
    std::vector<size_t> above;
    std::vector<size_t> reaching;
};

// `rect` in target coordinates, inside both the image and the target. The
// changed tiles are appended to `changed`, neighbours merged.
void CopyChangedTiles(const SourceImage& image, const RECT& rect, const PixelBlock& target, std::vector<RECT>& changed,
                      ChangedTileScratch& scratch);

}  // namespace platform::toolkit
