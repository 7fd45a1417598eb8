#pragma once
// The log's file, opened the way every file the game writes is opened.

#include <filesystem>

namespace tessoro::platform::log {

// Opens (creating or appending to) the log file. On failure the log keeps
// going to stderr only and says why. Opening another file closes the first.
void OpenFile(const std::filesystem::path& file);

}  // namespace tessoro::platform::log
