// The engine's random source as the board's rules draw from it, so that a
// seeded game and a test's seeded copy of the source see the same pieces.
#pragma once

#include "board/piece.h"
#include "platform/core/random.h"

class BoardRandom final : public tessoro::board::RandomSource {
 public:
  explicit BoardRandom(tessoro::platform::Random& random) : random_(random) {}
  int Range(int a, int b) override { return random_.Range(a, b); }
  float Value() override { return random_.Value(); }

 private:
  tessoro::platform::Random& random_;
};
