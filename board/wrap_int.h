// 32-bit signed arithmetic that wraps on overflow instead of being undefined.
// Scores and coin amounts are 32-bit and the game lets them wrap.
#pragma once

#include <cstdint>

namespace tessoro::board {

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace tessoro::board
