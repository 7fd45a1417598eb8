// The piece offered next: whether it is a single or a double piece, and the
// values of its tiles, drawn from a random source the caller owns.
#pragma once

#include <array>

#include "board/board.h"
#include "board/types.h"

namespace tessoro::board {

// Where the draws come from: an integer in [a, b) (a when the range is
// empty) and a fraction in [0, 1], both ends included.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual int Range(int a, int b) = 0;
  virtual float Value() = 0;
};

enum class PieceKind { Single, Double };

struct Piece {
  PieceKind kind = PieceKind::Single;
  // Tile 1, then tile 2 of a double piece; ZERO for a single piece's second.
  std::array<Common::CUBE_TYPE, 2> tiles{};
  friend bool operator==(const Piece&, const Piece&) = default;
};

// The tiles of a piece of this kind: each a value from ONE to maxType by the
// weights, one fraction drawn for each; tile 2 never shares tile 1's value.
Piece DrawPiece(PieceKind kind, Common::CUBE_TYPE maxType, RandomSource& random);

// The next piece for this board: where two adjacent cells are empty, a
// double piece on one draw in two (the kind is drawn first, and only then);
// a single piece otherwise.
Piece ChoosePiece(const Values& values, Common::CUBE_TYPE maxType, RandomSource& random);

}  // namespace tessoro::board
