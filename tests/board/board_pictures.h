// Board pictures for the board tests: five rows, the top row (y = 2) first,
// each read left (x = -2) to right; '.' is an empty cell, '1'..'7' a value.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "board/board.h"

namespace tessoro::board::pictures {

using Picture = std::array<std::string_view, 5>;

inline Values FromPicture(const Picture& rows) {
  Values values{};
  for (int r = 0; r < 5; ++r) {
    const std::string_view row = rows[static_cast<std::size_t>(r)];
    if (row.size() != 5) {
      throw std::invalid_argument("picture row " + std::to_string(r) + " is not 5 cells wide");
    }
    for (int c = 0; c < 5; ++c) {
      const char ch = row[static_cast<std::size_t>(c)];
      const int value = ch == '.' ? 0 : ch - '0';
      if (value < 0 || value > 7) {
        throw std::invalid_argument(std::string("bad picture cell '") + ch + "'");
      }
      const int index = CoordinateToCubeListIndex(c - 2, 2 - r);
      values[static_cast<std::size_t>(index)] = static_cast<Common::CUBE_TYPE>(value);
    }
  }
  return values;
}

// The inverse, for readable comparisons: rows joined by '/'.
inline std::string ToPicture(const Values& values) {
  std::string out;
  for (int y = 2; y >= -2; --y) {
    for (int x = -2; x <= 2; ++x) {
      const auto v =
          static_cast<int>(values[static_cast<std::size_t>(CoordinateToCubeListIndex(x, y))]);
      out += v == 0 ? '.' : static_cast<char>('0' + v);
    }
    if (y > -2) out += '/';
  }
  return out;
}

inline Values Filled(Common::CUBE_TYPE value) {
  Values values{};
  values.fill(value);
  return values;
}

inline int Cell(int x, int y) { return CoordinateToCubeListIndex(x, y); }

}  // namespace tessoro::board::pictures
