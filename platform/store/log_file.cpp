#include "platform/store/log_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/store/file_io.h"

namespace tessoro::platform::log {

void OpenFile(const std::filesystem::path& file) {
  SetFile(nullptr, {});
  std::string failure;
  // Never through a planted link, never a FIFO that would block; the
  // descriptor is close-on-exec so the log does not leak into children
  // such as xdg-open.
  const int fd = OpenForAppend(file, &failure);
  if (fd >= 0) {
    if (std::FILE* out = ::fdopen(fd, "a")) {
      SetFile(out, file);
      return;
    }
    failure = fmt::format("cannot open {}: {}", file.string(),
                          std::error_code(errno, std::generic_category()).message());
    ::close(fd);
  }
  Write(Level::Warn, fmt::format("log: {}; logging to stderr only", failure));
}

}  // namespace tessoro::platform::log
