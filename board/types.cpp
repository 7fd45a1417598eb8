/*
 * Turns a cell value into text through a name table indexed by the enum's number, so the table
 * must keep the enum's order.
 */
#include "board/types.h"

#include <array>

namespace Common {

std::string ToString(CUBE_TYPE type) {
  static constexpr std::array<const char*, 8> kNames{"ZERO", "ONE",  "TWO", "THREE",
                                                     "FOUR", "FIVE", "SIX", "SEVEN"};
  const auto raw = static_cast<int32_t>(type);
  if (raw >= 0 && raw < static_cast<int32_t>(kNames.size())) {
    return kNames[static_cast<std::size_t>(raw)];
  }
  return std::to_string(raw);
}

}  // namespace Common
