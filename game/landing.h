// Where a piece or the bomb let go now would land. A tile's centre inside a
// cell's square lands there, and over a full cell the piece goes back. A
// centre in the gap between squares (or just beside the board) lands on the
// nearest cell the piece fits, no farther than one gap away, the whole piece
// shifted alike; a release as near to two places as to one says nothing about
// which was meant and goes back.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

class Cube;

namespace landing {

// How far beside a square a centre may fall and still land on it (world
// units): the width of the gap between two cells.
inline constexpr float kSnap = 0.175f;
// Two places whose distances differ by less than this are a tie.
inline constexpr float kTie = 0.02f;

using Cells = std::vector<tessoro::platform::Ref<Cube>>;

// The cells a piece's tiles land on, in the order of `tiles`; none when the
// drop would be refused.
std::optional<std::vector<Cube*>> ForPiece(const Cells& board, const std::vector<tessoro::platform::Vec2>& tiles);

// The cell the bomb goes off on (any value); none off the cells.
Cube* ForBomb(const Cells& board, tessoro::platform::Vec2 at);

// Distance from a point to a rectangle, 0 inside or on its edge.
float DistanceTo(tessoro::platform::Rect r, tessoro::platform::Vec2 p);

}  // namespace landing
