// Value of a board cell or piece tile, and the reasons a value gets set.
#pragma once

#include <cstdint>
#include <string>

namespace Common {

// A cell's or tile's value; ZERO is an empty cell.
enum class CUBE_TYPE : int32_t { ZERO = 0, ONE, TWO, THREE, FOUR, FIVE, SIX, SEVEN };

// Why Cube.Generate is setting a value.
enum class CUBE_GENERATE_MODE : int32_t { BACKGROUND = 0, NEXT, DRAGANDDROP, COMBINED, EXPLODE };

// The enum name ("ZERO" ... "SEVEN"); a value outside the enum gives its number.
std::string ToString(CUBE_TYPE type);

}  // namespace Common
