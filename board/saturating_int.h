// 32-bit signed arithmetic for scores and coin amounts that holds at the
// ends of the range instead of overflowing: a wrap would turn a rich player
// poor, and signed overflow is undefined in C++.
#pragma once

#include <cstdint>
#include <limits>

namespace tessoro::board {

constexpr int32_t Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

constexpr int32_t SatAdd(int32_t a, int32_t b) { return Saturate(static_cast<int64_t>(a) + b); }

constexpr int32_t SatMul(int32_t a, int32_t b) { return Saturate(static_cast<int64_t>(a) * b); }

}  // namespace tessoro::board
