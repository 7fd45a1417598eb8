// The eighteen sound effects of the game.
#pragma once

#include <cstdint>

namespace Common {

enum class SoundEffectType : int32_t {
  CLICK = 0,
  COIN_IN = 1,
  COIN_OUT = 2,
  WINDOW_OPEN = 3,
  WINDOW_CLOSE = 4,
  DELETE = 5,
  CANNOTDROP = 6,
  DROP = 7,
  ROTATE = 8,
  BOMB = 9,
  MERGE1 = 10,
  MERGE2 = 11,
  MERGE3 = 12,
  MERGE4 = 13,
  MERGE5 = 14,
  MERGE6 = 15,
  MERGE7 = 16,
  GAMEOVER = 17,
};

// The member's name ("CLICK" …), or its number for a value outside the list.
const char* ToString(SoundEffectType t);

}  // namespace Common
