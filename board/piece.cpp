/*
 * Turns the board's state and the caller's random source into the next piece, settling the kind
 * first and then drawing the tiles in order.
 */
#include "board/piece.h"

#include "board/weights.h"

namespace tessoro::board {

using Common::CUBE_TYPE;

Piece DrawPiece(PieceKind kind, CUBE_TYPE maxType, RandomSource& random) {
  Piece p{kind, {}};
  p.tiles[0] = DrawTileValue(maxType, -1, random.Value());
  if (kind == PieceKind::Double) p.tiles[1] = DrawTileValue(maxType, static_cast<int>(p.tiles[0]), random.Value());
  return p;
}

Piece ChoosePiece(const Values& values, CUBE_TYPE maxType, RandomSource& random) {
  // Without an empty pair, && skips the Range call, so no draw is used up.
  const bool doubled = CheckCanGenerateDoubleCubes(values) && random.Range(0, 2) == 0;
  return DrawPiece(doubled ? PieceKind::Double : PieceKind::Single, maxType, random);
}

}  // namespace tessoro::board
