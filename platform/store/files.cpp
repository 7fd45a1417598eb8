#include "platform/store/files.h"

#include <fmt/format.h>

#include "platform/core/log.h"

namespace tessoro::platform {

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
