/*
 * Moves files out of the way through the Files interface, whatever storage is beneath. Nothing is
 * cached: each free name is found by trying the rename, and the caller has to remember a refusal
 * to save that KeepAsideAndLog returns.
 */
#include "platform/store/files.h"

#include <fmt/format.h>

#include "platform/core/log.h"

namespace tessoro::platform {

std::filesystem::path MoveToFreeName(Files& files, const std::filesystem::path& from, const std::string& base,
                                     const std::string& suffix, std::string* error) {
  for (int n = 0; n < 10000; ++n) {
    // With base "a" and suffix ".log" the names tried are a.log, a-1.log, a-2.log and so on. Only
    // Taken leads to the next one; Failed ends the search with Rename's own reason in *error.
    const std::filesystem::path target = n == 0 ? base + suffix : fmt::format("{}-{}{}", base, n, suffix);
    switch (files.Rename(from, target, error)) {
      case RenameResult::Ok: return target;
      case RenameResult::Taken: continue;
      case RenameResult::Failed: return {};
    }
  }
  if (error) *error = "every free name is taken";
  return {};
}

std::string KeepAsideAndLog(Files& files, std::string_view who, const std::filesystem::path& file,
                            std::string_view fault, std::string_view goingOn) {
  std::string why;
  const std::filesystem::path target = files.KeepAside(file, &why);
  if (!target.empty()) {
    log::Error("{}: {} {}; moved it to {} and {}", who, file.string(), fault, target.filename().string(),
               goingOn);
    return {};
  }
  log::Error("{}: {} {}; could not move it aside ({}), so it is left in place and will not be saved over",
             who, file.string(), fault, why);
  return fmt::format("{} could not be moved aside ({})", file.string(), why);
}

}  // namespace tessoro::platform
