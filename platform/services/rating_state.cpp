#include "platform/services/rating_state.h"

#include <string>

#include <fmt/format.h>

#include "platform/store/files.h"
#include "platform/store/json_file.h"

namespace tessoro::platform {
namespace {

// What is wrong with the state, or "" when nothing is.
std::string Fault(const nlohmann::json& state, int64_t nowSec) {
  if (!state.is_object()) return fmt::format("holds a JSON {} instead of an object", state.type_name());
  if (const auto first = state.find("firstRun"); first != state.end()) {
    // A clock set back a little is no fault; a first run far in the future
    // would keep the prompt away for good. (The parser keeps non-negative
    // whole numbers as unsigned.)
    const bool inRange = first->is_number_unsigned() && first->get<uint64_t>() <= uint64_t(nowSec) + 86400;
    if (!inRange) return fmt::format("has \"firstRun\" {}, which is not a time up to now", Shorten(first->dump()));
  }
  if (const auto rated = state.find("rated"); rated != state.end() && !rated->is_boolean()) {
    return fmt::format("has \"rated\" {}, which is not true or false", Shorten(rated->dump()));
  }
  return {};
}

}  // namespace

RatingState ReadRatingState(Files& files, const std::filesystem::path& file, int64_t nowSec) {
  RatingState read;
  nlohmann::json state;
  std::string fault;
  switch (ReadJsonFile(files, file, &state, &fault)) {
    case ReadResult::Missing: return read;
    case ReadResult::Ok: fault = Fault(state, nowSec); break;
    case ReadResult::Failed: break;
  }
  if (fault.empty()) {
    read.values = std::move(state);
    return read;
  }
  read.canSave = KeepAsideAndLog(files, "rating prompt", file, fault, "starting over").empty();
  return read;
}

}  // namespace tessoro::platform
