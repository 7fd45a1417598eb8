// The rating prompt's own small file in the player's data folder:
// {"firstRun": <seconds since the epoch>, "rated": <bool>}.
#pragma once

#include <cstdint>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace tessoro::platform {

// The file's content, checked: an object whose "firstRun", when present, is
// a whole number of seconds no later than a day after nowSec and whose
// "rated", when present, is true or false. A file not of that form is kept
// aside under a new name (one log line) and the prompt starts over with an
// empty object; a missing file is an empty object too.
nlohmann::json ReadRatingState(const std::filesystem::path& file, int64_t nowSec);

}  // namespace tessoro::platform
