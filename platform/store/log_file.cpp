#include "platform/store/log_file.h"

#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/store/posix_files.h"

namespace tessoro::platform::log {

void OpenFile(const std::filesystem::path& file, std::shared_ptr<Files> files) {
  SetFile(nullptr);
  if (!files) files = std::make_shared<PosixFiles>();
  std::string failure;
  // Never through a planted link, never a FIFO that would block, and no
  // descriptor held open to leak into children such as xdg-open.
  if (files->Append(file, "", &failure)) {
    // A line that cannot be written is lost to the file alone: saying so
    // would log from inside the log.
    SetFile([files = std::move(files), file](std::string_view line) {
      std::string ignored;
      files->Append(file, line, &ignored);
    });
    return;
  }
  Write(Level::Warn, fmt::format("log: {}; logging to stderr only", failure));
}

}  // namespace tessoro::platform::log
