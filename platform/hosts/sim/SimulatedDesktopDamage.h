// What changed on one output since a duplication last acquired a frame:
// move rectangles in the order they happened and a set of dirty rectangles,
// both in desktop orientation relative to the output's top-left corner.
//
// Replaying the moves in order over the previous frame and then copying the
// dirty rectangles from the current image must give the current image. So a
// move also moves the dirt that lies in its source, and moves that can no
// longer be kept are turned into dirty rectangles over their destinations.
#pragma once

#include <cstddef>
#include <vector>

#include <windows.h>

namespace platform::sim {

struct DamageMove {
    RECT source;
    RECT destination;  // same size as source
};

class SimulatedDesktopDamage {
public:
    // Beyond these the oldest information is folded: moves into dirty
    // rectangles, dirty rectangles into their bounds.
    static constexpr size_t MaxMoves = 16;
    static constexpr size_t MaxDirty = 256;

    // Forgets everything; keeps the storage for the next frame.
    void Clear();
    void AddDirty(const RECT& rect);
    void AddMove(const RECT& source, const RECT& destination);

    bool Empty() const { return moves_.empty() && dirty_.empty(); }
    bool Coalesced() const { return coalesced_; }
    const std::vector<DamageMove>& Moves() const { return moves_; }
    const std::vector<RECT>& Dirty() const { return dirty_; }

private:
    void FoldMovesIntoDirty();

    std::vector<DamageMove> moves_;
    std::vector<RECT> dirty_;
    std::vector<RECT> carried_;  // scratch for the dirt a move carries along
    bool coalesced_ = false;
};

}  // namespace platform::sim
