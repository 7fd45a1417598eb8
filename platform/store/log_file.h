#pragma once
// The log's file, appended to the way every file the game writes is, and
// kept to the budget of every appended file (bounded_log.h).

#include <filesystem>
#include <memory>

namespace tessoro::platform {
class Files;
}

namespace tessoro::platform::log {

// Sends the log's lines to file (created when missing, else appended to)
// through files, the disk when none is given; the log keeps files for as
// long as it writes there. When the file cannot be written the log keeps
// going to stderr only and says why. Opening another file ends the first.
void OpenFile(const std::filesystem::path& file, std::shared_ptr<Files> files = nullptr);

}  // namespace tessoro::platform::log
