#include "platform/store/log_file.h"

#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/store/bounded_log.h"
#include "platform/store/posix_files.h"

namespace tessoro::platform::log {

void OpenFile(const std::filesystem::path& file, std::shared_ptr<Files> files) {
  SetFile(nullptr);
  if (!files) files = std::make_shared<PosixFiles>();
  std::string failure;
  // Never through a planted link, never a FIFO that would block, and no
  // descriptor held open to leak into children such as xdg-open.
  auto bounded = std::make_shared<BoundedLog>(*files, file);
  if (bounded->Open(&failure)) {
    // A line that cannot be written is lost to the file alone: saying so
    // would log from inside the log.
    SetFile([files = std::move(files), bounded = std::move(bounded)](std::string_view line) {
      std::string ignored;
      bounded->Append(line, &ignored);
    });
    return;
  }
  Write(Level::Warn, fmt::format("log: {}; logging to stderr only", failure));
}

}  // namespace tessoro::platform::log
