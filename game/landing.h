// Where a piece or the bomb let go now would land: every tile's centre must be
// inside an empty cell's square (edges included). Over a full cell, in the gap
// between squares or off the board the piece goes back, so the preview lights
// nothing there.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

class Cube;

namespace landing {

using Cells = std::vector<tessoro::platform::Ref<Cube>>;

// The cells a piece's tiles land on, in the order of `tiles`; none when the
// drop would be refused.
std::optional<std::vector<Cube*>> ForPiece(const Cells& board, const std::vector<tessoro::platform::Vec2>& tiles);

// The cell the bomb goes off on (any value); none off the cells.
Cube* ForBomb(const Cells& board, tessoro::platform::Vec2 at);

}  // namespace landing
