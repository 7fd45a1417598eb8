/*
 * Turns points into the board cells whose hit areas contain them: all or nothing for a piece, one
 * cell for the bomb.
 */
#include "game/landing.h"

#include "game/cube.h"

using namespace tessoro::platform;
using Common::CUBE_TYPE;

namespace landing {

namespace {

// Where two hit areas share an edge, the earlier cell in board order wins.
Cube* CellAt(const Cells& board, Vec2 p) {
  for (auto& ref : board)
    if (Cube* c = ref.get(); c && c->HitArea().Contains(p)) return c;
  return nullptr;
}

}  // namespace

std::optional<std::vector<Cube*>> ForPiece(const Cells& board, const std::vector<Vec2>& tiles) {
  if (tiles.empty()) return std::nullopt;
  std::vector<Cube*> cells;
  for (Vec2 p : tiles) {
    Cube* c = CellAt(board, p);
    // One bad tile refuses the whole piece, so callers never see a partial landing.
    if (!c || c->type != CUBE_TYPE::ZERO) return std::nullopt;
    cells.push_back(c);
  }
  return cells;
}

Cube* ForBomb(const Cells& board, Vec2 at) { return CellAt(board, at); }

}  // namespace landing
