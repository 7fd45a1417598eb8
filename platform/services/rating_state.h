// The rating prompt's own small file in the player's data folder:
// {"firstRun": <seconds since the epoch>, "rated": <bool>}.
#pragma once

#include <cstdint>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace tessoro::platform {

class Files;

struct RatingState {
  // An object whose "firstRun", when present, is a whole number of seconds
  // no later than a day after now, and whose "rated", when present, is true
  // or false.
  nlohmann::json values = nlohmann::json::object();
  // False when a bad file could not be moved aside: it is not saved over.
  bool canSave = true;
};

// The file's content, checked. A file not of that form is kept aside under
// a new name (one log line) and the prompt starts over with no values; a
// missing file has no values either.
RatingState ReadRatingState(Files& files, const std::filesystem::path& file, int64_t nowSec);

}  // namespace tessoro::platform
