// Shared enumerations of the game flow.
#pragma once

#include <cstdint>

namespace Common {

enum class GAME_STATUS : int32_t { BEGIN = 0, GAMING = 1, END = 2, PAUSE = 3 };

const char* ToString(GAME_STATUS s);

}  // namespace Common
